#include "channel/tcp_connection.hpp"

#include <array>

#include "channel/json_value_tracker.hpp"
#include "support/uuid.hpp"

namespace channel {

TcpConnection::TcpConnection(asio::ip::tcp::socket stream, asio::ip::tcp::endpoint addr, Clock::time_point now)
    : last_used(now),
      stream_(std::move(stream)),
      id_(support::uuid_v4()),
      addr_(std::move(addr)),
      read_deadline_(ReadDeadline::make(stream_.get_executor())) {
  // Reads take what is there without waiting; the reader waits for readiness itself, bounded.
  std::error_code ignored;
  stream_.non_blocking(true, ignored);
}

TcpConnection::~TcpConnection() { read_deadline_->stop(); }

bool TcpConnection::discard_pending() {
  std::array<char, 4096> sink;
  std::error_code error;
  // Non-blocking: stops at the first read that would wait, and at the end of the stream.
  for (;;) {
    const std::size_t got = stream_.read_some(asio::buffer(sink), error);
    if (error) return error == asio::error::would_block;
    if (!only_json_space({sink.data(), got})) return false;
  }
}

std::size_t TcpConnection::send_at_once(std::string_view bytes, std::error_code& error) {
  const std::size_t written = stream_.write_some(asio::buffer(bytes), error);
  if (error == asio::error::would_block) error.clear();
  return written;
}

void TcpConnection::retire() {
  retired_ = true;
  std::error_code ignored;
  stream_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close(ignored);
}

}  // namespace channel
