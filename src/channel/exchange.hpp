#pragma once

#include <asio/awaitable.hpp>

#include "channel/active_connections.hpp"
#include "channel/api_response.hpp"
#include "channel/tcp_config.hpp"
#include "channel/tcp_connection_pool.hpp"

namespace channel {

// One request line to the server and its reply, over a pooled connection. Every problem is an
// ApiResponse that failed; a success registers its connection in `registry`.
asio::awaitable<ApiResponse> exchange(TcpConnectionPool& pool, ActiveConnections& registry, const TcpConfig& config);

}  // namespace channel
