/*
 * Runs a loopback HTTP test server. The constructor binds an ephemeral port and starts an acceptor
 * thread, which gives each connection its own thread running serve. serve reads only the request
 * head, records its path and Range value, then hands the socket to the route's handler or answers
 * 404. The request log and the connection threads share mutex_. The destructor raises stopping_,
 * wakes any handler in pause, and joins every thread before closing the listener.
 */
#include "kit/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <strings.h>

namespace testkit {

void HttpServer::Exchange::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may write only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer an
    // error return instead of a SIGPIPE that would end the test process.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;  // the client went away
    bytes.remove_prefix(std::size_t(n));
  }
}

void HttpServer::Exchange::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(server_.mutex_);
  // The predicate ends the wait early once the destructor sets stopping_ and notifies, so a
  // stalling handler does not hold up shutdown for its full time.
  server_.stop_signal_.wait_for(lock, time, [&] { return server_.stopping_.load(); });
}

HttpServer::HttpServer(std::map<std::string, Handler> routes) : routes_(std::move(routes)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  // sin_port stays zero, so the kernel picks a free port; getsockname reads it back into port_.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("fault server cannot listen");
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    // Setting the flag under the mutex means a pause cannot check the predicate, miss the flag,
    // and then sleep through the notify.
    stopping_ = true;
  }
  stop_signal_.notify_all();
  // The acceptor is joined first, so connections_ no longer grows while it is walked below.
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listener_);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpServer::Request> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string HttpServer::head(const std::string& status_line,
                             const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string text = status_line + "\r\n";
  for (const auto& [name, value] : fields) text += name + ": " + value + "\r\n";
  return text + "\r\n";
}

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The 50 ms timeout lets the loop recheck stopping_ even when no client connects.
    if (::poll(&ready, 1, 50) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { serve(fd); });
  }
}

void HttpServer::serve(int fd) {
  std::string text;
  char buffer[4096];
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Reading stops at the blank line ending the head, after 5 seconds, or on shutdown; a request
  // body is never read.
  while (text.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < give_up && !stopping_) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, std::size_t(n));
  }
  Request request;
  // For "GET /a HTTP/1.1" the path is the text between the first two spaces, "/a"; without two
  // spaces it stays empty and finds no route unless "" is one.
  const auto first_space = text.find(' ');
  const auto second_space = text.find(' ', first_space + 1);
  if (first_space != std::string::npos && second_space != std::string::npos)
    request.path = text.substr(first_space + 1, second_space - first_space - 1);
  for (std::size_t line = text.find("\r\n"); line != std::string::npos; line = text.find("\r\n", line + 2)) {
    if (strncasecmp(text.c_str() + line + 2, "Range:", 6) == 0) {
      const auto end = text.find("\r\n", line + 2);
      // For "\r\nRange: bytes=0-9\r\n", line is at the first "\r", so line + 9 skips "\r\n",
      // "Range:" and one space, leaving "bytes=0-9".
      request.range = text.substr(line + 9, end - line - 9);
    }
  }
  {
    std::lock_guard lock(mutex_);
    // The request is logged before its handler runs, so requests() shows it even while the handler
    // stalls.
    requests_.push_back(request);
  }
  Exchange exchange(fd, request, *this);
  if (const auto route = routes_.find(request.path); route != routes_.end())
    route->second(exchange);
  else
    exchange.send(head("HTTP/1.1 404 Not Found", {{"Content-Length", "0"}}));
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace testkit
