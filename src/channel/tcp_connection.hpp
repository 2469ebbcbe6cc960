#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "channel/pool_timings.hpp"
#include "channel/read_deadline.hpp"
#include "support/async_mutex.hpp"

namespace channel {

// One pooled connection. Everything but `id` and `addr` is touched only under `lock()`.
class TcpConnection {
 public:
  TcpConnection(asio::ip::tcp::socket stream, asio::ip::tcp::endpoint addr, Clock::time_point now);
  ~TcpConnection();
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  const std::string& id() const { return id_; }
  const asio::ip::tcp::endpoint& addr() const { return addr_; }
  support::AsyncMutex& lock() { return lock_; }
  asio::ip::tcp::socket& stream() { return stream_; }
  ReadDeadline& read_deadline() { return *read_deadline_; }

  // Writes every byte; completes with the system's error, or with the count written.
  template <class Token>
  auto send(std::string_view bytes, Token&& token) {
    return asio::async_write(stream_, asio::buffer(bytes), std::forward<Token>(token));
  }

  // Writes what the socket takes without waiting: the count written, or the system's error (none
  // when it would have to wait).
  std::size_t send_at_once(std::string_view bytes, std::error_code& error);

  // Drops the white space the peer sent after the previous reply. False when anything else
  // came, which no request of ours asked for, or the peer has ended or reset the stream.
  bool discard_pending();

  // Takes the connection out of reuse for good: its last reply did not end cleanly, or the peer
  // has gone. Readable without the lock, so the pool can pass over it.
  void retire();
  bool retired() const { return retired_.load(); }

  bool in_use = false;
  Clock::time_point last_used;
  bool carried_exchange = false;  // an exchange has begun on it
  std::size_t last_reply_size = 0;

 private:
  asio::ip::tcp::socket stream_;
  std::string id_;
  asio::ip::tcp::endpoint addr_;
  support::AsyncMutex lock_;
  std::atomic<bool> retired_ = false;
  std::shared_ptr<ReadDeadline> read_deadline_;
};

}  // namespace channel
