/*
 * Builds canned replies for the kit's HTTP server and reserves loopback ports for connection
 * tests. Every reply helper goes through reply(), which puts Content-Length and Connection: close
 * ahead of any extra fields and returns a handler that sends the head, then the body or only its
 * first bytes. bound_socket() binds an OS-chosen loopback port and reports its number;
 * SilentListener listens there without accepting, and closed_port() binds one and closes it again.
 */
#include "http_replies.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ziptest {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Content-Length always counts the whole body, so a stalled reply leaves the client waiting for
// bytes that never come; npos sends everything.
HttpServer::Handler reply(std::string status_line, std::string body, Fields fields = {},
                          std::size_t stall_after = std::string::npos) {
  fields.insert(fields.begin(), {{"Content-Length", std::to_string(body.size())}, {"Connection", "close"}});
  // Captured by value, so every exchange replays the same reply.
  return [=](HttpServer::Exchange& exchange) {
    exchange.send(HttpServer::head(status_line, fields));
    exchange.send(std::string_view(body).substr(0, stall_after));
    if (stall_after != std::string::npos) exchange.pause(std::chrono::seconds(20));
  };
}

int bound_socket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the OS pick a free port; getsockname then reads the chosen one back.
  address.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind failed");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

HttpServer::Handler body_reply(std::string body) { return reply("HTTP/1.1 200 OK", std::move(body)); }

HttpServer::Handler status_reply(int status, std::string reason) {
  return reply("HTTP/1.1 " + std::to_string(status) + " " + reason, "");
}

HttpServer::Handler redirect_reply(const std::string& location) {
  return reply("HTTP/1.1 302 Found", "", {{"Location", location}});
}

HttpServer::Handler stalling_reply(std::string body, std::size_t sent_before_stall) {
  return reply("HTTP/1.1 200 OK", std::move(body), {}, sent_before_stall);
}

SilentListener::SilentListener() {
  fd_ = bound_socket(port_);
  if (::listen(fd_, 4) != 0) throw std::runtime_error("listen failed");
}

SilentListener::~SilentListener() { ::close(fd_); }

int closed_port() {
  int port = 0;
  ::close(bound_socket(port));
  return port;
}

}  // namespace ziptest
