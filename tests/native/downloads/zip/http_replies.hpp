#pragma once

#include <string>

#include "kit/http_server.hpp"

namespace ziptest {

using testkit::HttpServer;

// Answers of the kit's server for the download-then-extract tests; each closes its connection.
HttpServer::Handler body_reply(std::string body);
HttpServer::Handler status_reply(int status, std::string reason);
HttpServer::Handler redirect_reply(const std::string& location);
// Sends the head and that many body bytes, then goes quiet (at most 20 s).
HttpServer::Handler stalling_reply(std::string body, std::size_t sent_before_stall);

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

// A loopback port that nothing listens on.
int closed_port();

}  // namespace ziptest
