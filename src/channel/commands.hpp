#pragma once

#include <vector>

#include "support/command.hpp"

namespace channel {

// tcp_request_command, tcp_close_connection, tcp_get_active_connections.
std::vector<support::CommandRow> commands();

}  // namespace channel
