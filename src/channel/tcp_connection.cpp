#include "channel/tcp_connection.hpp"

#include <array>

#include "support/uuid.hpp"

namespace channel {

TcpConnection::TcpConnection(asio::ip::tcp::socket stream, asio::ip::tcp::endpoint addr, Clock::time_point now)
    : last_used(now), stream_(std::move(stream)), id_(support::uuid_v4()), addr_(std::move(addr)) {
  // Reads look at the socket before they wait (see read_reply); waiting is left to async reads.
  std::error_code ignored;
  stream_.non_blocking(true, ignored);
}

bool TcpConnection::discard_pending() {
  std::array<char, 4096> sink;
  std::error_code error;
  // Non-blocking: stops at the first read that would wait, and at the end of the stream.
  while (!error) stream_.read_some(asio::buffer(sink), error);
  return error == asio::error::would_block;
}

void TcpConnection::retire() {
  retired_ = true;
  std::error_code ignored;
  stream_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream_.close(ignored);
}

}  // namespace channel
