/*
 * Runs a scripted TCP server for tests on its own io_context thread. The constructor binds an
 * OS-chosen port, spawns the accept coroutine and then starts the thread; the destructor stops the
 * context and joins. Each accepted connection gets its own coroutine. That coroutine reads
 * line-feed-terminated lines, records them under the mutex and plays its behaviour's steps for
 * each line. The accepted count and the recorded lines are read from test threads, so they are
 * always touched under mutex_.
 */
#include "test_server.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <string_view>

namespace channel_test {
namespace {

// Completion token that yields (error_code, result) tuples instead of throwing, so each failed
// operation is handled by a plain check.
constexpr auto tuple = asio::experimental::as_tuple(asio::use_awaitable);

}  // namespace

TestServer::TestServer(Behaviour behaviour, const std::string& address)
    : TestServer(std::vector<Behaviour>{std::move(behaviour)}, address) {}

TestServer::TestServer(std::vector<Behaviour> per_connection, const std::string& address)
    : behaviours_(std::move(per_connection)),
      address_(address),
      acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address(address), 0)) {
  // Port 0 in the endpoint asks the OS for a free port; it is read back before the server thread
  // starts, so port() needs no lock.
  port_ = acceptor_.local_endpoint().port();
  // The accept coroutine is queued before run() starts, so run() has work and does not return at
  // once.
  asio::co_spawn(io_, accept_loop(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

TestServer::~TestServer() {
  // Stopping abandons pending coroutines, including the one-hour hold and the stream loop, so the
  // join does not wait on any peer.
  io_.stop();
  thread_.join();
}

std::size_t TestServer::accepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

std::vector<std::string> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

asio::awaitable<void> TestServer::accept_loop() {
  for (;;) {
    auto [error, socket] = co_await acceptor_.async_accept(tuple);
    // Any accept error ends the loop; no later connection is accepted.
    if (error) co_return;
    std::size_t index = 0;
    {
      std::lock_guard lock(mutex_);
      index = accepted_++;
    }
    // std::min clamps to the last behaviour: with 2 behaviours, the fifth connection (index 4)
    // uses behaviours_[1]. The behaviour is passed by value into the new coroutine.
    asio::co_spawn(io_, serve(std::move(socket), behaviours_[std::min(index, behaviours_.size() - 1)]), asio::detached);
  }
}

asio::awaitable<void> TestServer::serve(asio::ip::tcp::socket socket, Behaviour behaviour) {
  if (!behaviour.read_request) {
    // The line is empty here, so Echo, EchoHead and EchoTail write nothing.
    co_await run_steps(socket, behaviour, {});
    // Holds the connection without reading, until the peer goes or the server stops.
    asio::steady_timer forever(io_, std::chrono::hours(1));
    co_await forever.async_wait(tuple);
    co_return;
  }
  std::string pending;
  for (;;) {
    // async_read_until may pull bytes past the line feed into pending. length counts through the
    // first line feed, so line keeps its line feed and the extra bytes wait for the next line.
    auto [error, length] = co_await asio::async_read_until(socket, asio::dynamic_buffer(pending), '\n', tuple);
    if (error) co_return;
    std::string line = pending.substr(0, length);
    pending.erase(0, length);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(line);
    }
    // false means a write failed, the socket was half-closed or reset, or a stream ended, so
    // reading stops.
    if (!co_await run_steps(socket, behaviour, line)) co_return;
  }
}

asio::awaitable<bool> TestServer::run_steps(asio::ip::tcp::socket& socket, const Behaviour& behaviour,
                                            const std::string& line) {
  for (const Step& step : behaviour.steps) {
    switch (step.kind) {
      case Step::Kind::Send:
      case Step::Kind::Echo:
      case Step::Kind::EchoHead:
      case Step::Kind::EchoTail: {
        // Send writes its own bytes, while the echo kinds work on the received line, line feed
        // included.
        const std::string_view whole = step.kind == Step::Kind::Send ? std::string_view(step.bytes) : line;
        // For the 7-byte line "abcdef\n", half is 3: EchoHead sends "abc" and EchoTail "def\n", so
        // a head then a tail rebuild the line.
        const std::size_t half = whole.size() / 2;
        const std::string_view bytes = step.kind == Step::Kind::EchoHead   ? whole.substr(0, half)
                                       : step.kind == Step::Kind::EchoTail ? whole.substr(half)
                                                                           : whole;
        auto [error, written] = co_await asio::async_write(socket, asio::buffer(bytes), tuple);
        if (error) co_return false;
        break;
      }
      case Step::Kind::Pause:
      case Step::Kind::RandomPause: {
        auto wait = step.wait;
        // The wait is drawn from 0 to the bound inclusive: a 100 ms bound gives random_() % 101
        // milliseconds.
        if (step.kind == Step::Kind::RandomPause) wait = std::chrono::milliseconds(random_() % (wait.count() + 1));
        asio::steady_timer timer(io_, wait);
        co_await timer.async_wait(tuple);
        break;
      }
      case Step::Kind::Stream: {
        // Writes 64 KiB chunks until a write fails; the case only leaves by co_return, so it never
        // falls through into Close.
        const std::string chunk(64 * 1024, 'x');
        for (;;) {
          auto [error, written] = co_await asio::async_write(socket, asio::buffer(chunk), tuple);
          if (error) co_return false;
        }
      }
      case Step::Kind::Close: {
        std::error_code ignored;
        // Half-closes the sending side, then reads until the peer closes or errors, so the
        // connection stays open until the peer goes.
        socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
        std::string rest;
        co_await asio::async_read(socket, asio::dynamic_buffer(rest), tuple);
        co_return false;
      }
      case Step::Kind::Reset: {
        std::error_code ignored;
        // Linger on with a zero timeout makes close() abort the connection, so the peer sees a
        // reset instead of an orderly end.
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
        co_return false;
      }
    }
  }
  // Every step ran, so the caller goes on to read the next line.
  co_return true;
}

}  // namespace channel_test
