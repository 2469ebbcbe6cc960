#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testkit {

// A tiny HTTP/1.1 server on 127.0.0.1 whose answers are written raw by each route's handler, so it can
// also do what well-behaved servers never do: cut bodies, stalls, odd lengths, ignored ranges, odd status
// lines. Unknown paths answer 404 Not Found.
class HttpServer {
 public:
  struct Request {
    std::string path;
    std::string range;  // the Range header's value, empty when absent
  };

  class Exchange {
   public:
    Exchange(int fd, Request request, HttpServer& server) : fd_(fd), request_(std::move(request)), server_(server) {}
    const Request& request() const { return request_; }
    void send(std::string_view bytes);
    // Waits `time`, or less when the server is shutting down.
    void pause(std::chrono::milliseconds time);

   private:
    int fd_;
    Request request_;
    HttpServer& server_;
  };

  using Handler = std::function<void(Exchange&)>;

  explicit HttpServer(std::map<std::string, Handler> routes);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string url(const std::string& path) const;
  std::vector<Request> requests() const;

  // A status line and header fields, ended by the blank line.
  static std::string head(const std::string& status_line,
                          const std::vector<std::pair<std::string, std::string>>& fields);

 private:
  void accept_loop();
  void serve(int fd);

  std::map<std::string, Handler> routes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  std::vector<Request> requests_;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

}  // namespace testkit
