/*
 * Formats an endpoint as address and port, putting IPv6 addresses in brackets so their colons stay
 * apart from the port's.
 */
#include "channel/socket_address.hpp"

namespace channel {

std::string socket_address_text(const asio::ip::tcp::endpoint& addr) {
  const std::string port = std::to_string(addr.port());
  const auto ip = addr.address();
  return ip.is_v6() ? "[" + ip.to_string() + "]:" + port : ip.to_string() + ":" + port;
}

}  // namespace channel
