#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ziptest {

// What the test server answers for one path.
struct Reply {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::vector<std::string> headers;
  // With a value, only that many body bytes are sent, then the connection goes quiet (at most 20 s).
  std::size_t stall_after = std::string::npos;
};

Reply body_reply(std::string body);
Reply status_reply(int status, std::string reason);
Reply redirect_reply(const std::string& location);
Reply stalling_reply(std::string body, std::size_t sent_before_stall);

// A small HTTP/1.1 server on 127.0.0.1 with an OS-chosen port, one thread per connection, for the
// life of the object. Unknown paths answer 404 with a short page.
class HttpServer {
 public:
  explicit HttpServer(std::map<std::string, Reply> routes);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string url(const std::string& path) const;

 private:
  void accept_loop();
  void answer(int connection);

  std::map<std::string, Reply> routes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// A loopback port that completes connections but never reads or answers, for its lifetime.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace ziptest
