#pragma once

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace channel_test {

// One thing the server does in answer to a request line.
struct Step {
  enum class Kind { Send, Echo, EchoHead, EchoTail, Pause, RandomPause, Stream, Close, Reset };
  Kind kind;
  std::string bytes{};
  std::chrono::milliseconds wait{};

  static Step send(std::string bytes) { return {Kind::Send, std::move(bytes)}; }
  static Step echo() { return {Kind::Echo}; }           // the request line back, line feed included
  static Step echo_head() { return {Kind::EchoHead}; }  // the first half of the request line back
  static Step echo_tail() { return {Kind::EchoTail}; }  // and the rest
  static Step pause(std::chrono::milliseconds ms) { return {Kind::Pause, {}, ms}; }
  static Step random_pause(std::chrono::milliseconds up_to) { return {Kind::RandomPause, {}, up_to}; }
  static Step stream() { return {Kind::Stream}; }  // without pause until the peer goes away
  static Step close() { return {Kind::Close}; }    // half-close, then wait for the peer to go
  static Step reset() { return {Kind::Reset}; }    // abort: the peer's next read fails
};

struct Behaviour {
  std::vector<Step> steps;   // for every request line; none: never answers
  bool read_request = true;  // false: the steps run once, as soon as the connection is accepted
};

// A TCP server on a loopback address and an OS-chosen port, run on a thread of its own. The n-th
// connection follows the n-th behaviour (the last one for every later connection).
class TestServer {
 public:
  explicit TestServer(Behaviour behaviour, const std::string& address = "127.0.0.1");
  TestServer(std::vector<Behaviour> per_connection, const std::string& address);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::uint16_t port() const { return port_; }
  asio::ip::tcp::endpoint endpoint() const { return {asio::ip::make_address(address_), port_}; }
  std::string host() const { return address_; }
  std::size_t accepted() const;
  std::vector<std::string> requests() const;  // every line received, in order

 private:
  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(asio::ip::tcp::socket socket, Behaviour behaviour);
  asio::awaitable<bool> run_steps(asio::ip::tcp::socket& socket, const Behaviour& behaviour, const std::string& line);

  std::vector<Behaviour> behaviours_;
  std::string address_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::size_t accepted_ = 0;
  std::vector<std::string> requests_;
  std::minstd_rand random_{11};  // used on the server's thread only
  std::thread thread_;
};

}  // namespace channel_test
