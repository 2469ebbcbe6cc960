#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <string>

#include "channel/pool_timings.hpp"
#include "support/result.hpp"

namespace channel {

// The server's socket address: an IP address literal as it stands, otherwise the first address
// the system's resolver gives for `host` and `port`, looked up within `limit`.
asio::awaitable<support::Result<asio::ip::tcp::endpoint>> resolve(const std::string& host, std::uint16_t port,
                                                                  Clock::duration limit);

}  // namespace channel
