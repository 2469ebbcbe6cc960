#pragma once

#include <asio/ip/tcp.hpp>
#include <string>

namespace channel {

// "1.2.3.4:80" or "[::1]:80": the pool's key and the `addr` of a reply.
std::string socket_address_text(const asio::ip::tcp::endpoint& addr);

}  // namespace channel
