#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "channel/active_connections.hpp"
#include "channel/api_response.hpp"
#include "channel/pool_timings.hpp"
#include "channel/tcp_config.hpp"
#include "channel/tcp_connection_pool.hpp"
#include "support/app_handle.hpp"
#include "support/result.hpp"

namespace channel {

// The channel's shared state: the connection pool and the ids of connections that served.
class TcpManager {
 public:
  explicit TcpManager(support::AppHandle& app);
  TcpManager(support::AppHandle& app, PoolTimings timings);
  TcpManager(const TcpManager&) = delete;
  TcpManager& operator=(const TcpManager&) = delete;

  // Starts the idle sweep, detached, for the life of the runtime; its first sweep runs at once.
  void start_cleanup_task(asio::any_io_executor executor);

  asio::awaitable<ApiResponse> tcp_request(TcpConfig config);

  // Drops the pool entry that serves the id's address now, and the id. Fails with "连接不存在".
  asio::awaitable<support::Result<std::monostate>> close_connection(std::string id);

  std::vector<std::string> active_connection_ids() const { return active_connections_->ids(); }

  TcpConnectionPool& pool() { return pool_; }

 private:
  support::AppHandle& app_handle_;  // kept for the life of the manager; the channel emits nothing
  TcpConnectionPool pool_;
  std::shared_ptr<ActiveConnections> active_connections_;
};

}  // namespace channel
