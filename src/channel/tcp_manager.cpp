/*
 * Holds the channel's pool and id table and sends each request through exchange with both. A
 * detached loop sweeps the pool on a fixed cadence, and a close removes the pool entry for the
 * id's address while the id is erased before the pool is unlocked.
 */
#include "channel/tcp_manager.hpp"

#include <asio/co_spawn.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>

#include "channel/exchange.hpp"
#include "channel/socket_address.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

// Takes the pool by value, and the copy shares its map with the manager's pool. Each deadline is
// the previous one plus cleanup_interval, so sweeps keep a fixed cadence and, if one overruns, the
// next wait ends at once.
asio::awaitable<void> sweep_forever(TcpConnectionPool pool) {
  asio::steady_timer timer(co_await asio::this_coro::executor);
  auto tick = Clock::now();
  for (;;) {
    timer.expires_at(tick);
    co_await timer.async_wait(asio::use_awaitable);
    co_await pool.cleanup();
    tick += pool.timings().cleanup_interval;
  }
}

}  // namespace

TcpManager::TcpManager(support::AppHandle& app) : TcpManager(app, PoolTimings{}) {}

TcpManager::TcpManager(support::AppHandle& app, PoolTimings timings)
    : app_handle_(app), pool_(std::move(timings)), active_connections_(std::make_shared<ActiveConnections>()) {}

void TcpManager::start_cleanup_task(asio::any_io_executor executor) {
  // An exception that escapes the sweep ends the loop for good and is only logged.
  asio::co_spawn(std::move(executor), sweep_forever(pool_), [](std::exception_ptr escaped) {
    if (!escaped) return;
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
      support::log_line(std::string("⚠️ 连接清理任务异常结束: ") + e.what());
    } catch (...) {
      support::log_line("⚠️ 连接清理任务异常结束");
    }
  });
}

asio::awaitable<ApiResponse> TcpManager::tcp_request(TcpConfig config) {
  co_return co_await exchange(pool_, *active_connections_, config);
}

asio::awaitable<support::Result<std::monostate>> TcpManager::close_connection(std::string id) {
  const auto addr = active_connections_->find(id);
  if (!addr) co_return support::Result<std::monostate>::fail("连接不存在");
  co_await pool_.remove(socket_address_text(*addr), [&] { active_connections_->erase(id); });
  co_return support::Result<std::monostate>::ok({});
}

}  // namespace channel
