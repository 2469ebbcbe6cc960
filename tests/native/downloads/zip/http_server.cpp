/*
 * Serves fixed replies over HTTP/1.1 on a loopback port chosen by the OS. The constructor binds
 * and listens, then starts accept_loop on its own thread; that loop polls every 20 ms so it
 * notices stopping_, and hands each accepted socket to a new thread running answer(). answer()
 * reads until the blank line ending the request head, picks the Reply for the request path, writes
 * head and body, and for stalling replies waits until 20 s pass or the server stops. The
 * destructor raises stopping_, joins the acceptor and then every connection thread before closing
 * the listener.
 */
#include "http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ziptest {
namespace {

int bound_socket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind failed");
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Loops because send may write only part of the data; on an error or closed peer it gives up
// silently, and MSG_NOSIGNAL turns a broken pipe into an error return instead of a signal.
void send_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return;
    data += sent;
    length -= static_cast<std::size_t>(sent);
  }
}

}  // namespace

HttpServer::HttpServer(std::map<std::string, Reply> routes) : routes_(std::move(routes)) {
  listener_ = bound_socket(port_);
  if (::listen(listener_, 16) != 0) throw std::runtime_error("listen failed");
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The acceptor is joined first so no thread is added to connections_ while they are being joined;
// stopping_ also ends any stall early.
HttpServer::~HttpServer() {
  stopping_ = true;
  acceptor_.join();
  std::lock_guard lock(mutex_);
  for (auto& connection : connections_) connection.join();
  ::close(listener_);
}

std::string HttpServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

void HttpServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] { answer(connection); });
  }
}

void HttpServer::answer(int connection) {
  // A 2 s receive timeout bounds how long a client that never finishes its head can hold this
  // thread.
  timeval limit{2, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  // The path is the text between the first and second spaces of the request line, e.g. "GET /a.zip
  // HTTP/1.1" gives "/a.zip"; a query string stays part of it and must match a route exactly.
  std::size_t path_at = request.find(' ') + 1;
  std::string path = request.substr(path_at, request.find(' ', path_at) - path_at);
  auto route = routes_.find(path);
  Reply reply = route != routes_.end() ? route->second : status_reply(404, "Not Found");
  if (route == routes_.end()) reply.body = "<html>no such file</html>";
  // Content-Length counts the full body even when stall_after cuts it short.
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + (reply.reason.empty() ? "" : " " + reply.reason) +
                     "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
  for (const auto& header : reply.headers) head += header + "\r\n";
  head += "\r\n";
  send_all(connection, head.data(), head.size());
  send_all(connection, reply.body.data(), std::min(reply.body.size(), reply.stall_after));
  if (reply.stall_after != std::string::npos) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(connection);
}

Reply body_reply(std::string body) {
  Reply reply;
  reply.body = std::move(body);
  return reply;
}

Reply status_reply(int status, std::string reason) {
  Reply reply;
  reply.status = status;
  reply.reason = std::move(reason);
  return reply;
}

Reply redirect_reply(const std::string& location) {
  Reply reply = status_reply(302, "Found");
  reply.headers.push_back("Location: " + location);
  return reply;
}

Reply stalling_reply(std::string body, std::size_t sent_before_stall) {
  Reply reply = body_reply(std::move(body));
  reply.stall_after = sent_before_stall;
  return reply;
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
