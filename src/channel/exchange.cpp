#include "channel/exchange.hpp"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <optional>

#include "channel/bounded_io.hpp"
#include "channel/host_lookup.hpp"
#include "channel/read_phase.hpp"
#include "channel/request_data.hpp"
#include "channel/socket_address.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

using asio::ip::tcp;
using support::Result;

constexpr std::uint64_t DEFAULT_READ_TIMEOUT = 10;
// Far beyond any wait anyone means, and safe from overflow when added to the clock.
constexpr std::uint64_t LONGEST_READ_TIMEOUT = 100ull * 365 * 24 * 3600;

Clock::duration read_limit(const std::optional<std::uint64_t>& read_timeout) {
  return std::chrono::seconds(std::min(read_timeout.value_or(DEFAULT_READ_TIMEOUT), LONGEST_READ_TIMEOUT));
}

// A connection of our own, locked, with nothing waiting on it from earlier replies. A reused one
// may have been ended by its peer since its last exchange (an exchange on it would read the end at
// once and pass for an empty reply), or carry bytes no request asked for: then it is retired,
// leaves the pool, and the pool, asked again, makes a new one.
asio::awaitable<Result<TcpConnectionPool::Handle>> checkout(TcpConnectionPool& pool, const tcp::endpoint& addr,
                                                            std::optional<support::AsyncMutex::Guard>& held) {
  for (;;) {
    auto connection = co_await pool.get_connection(addr, held);
    if (!connection) co_return connection;
    TcpConnection& locked = *connection.value();
    if (locked.discard_pending() || !locked.carried_exchange) co_return connection;
    locked.retire();
    held.reset();
    co_await pool.forget(connection.value());
  }
}

// Send, then read. Only a reply that ended cleanly leaves the connection fit for reuse.
asio::awaitable<ReadOutcome> converse(TcpConnection& connection, std::string_view payload, Clock::duration limit) {
  asio::steady_timer timer(connection.stream().get_executor());
  // A request line nearly always fits the socket's buffer: written at once, it needs no wait.
  std::error_code error;
  std::size_t written = connection.send_at_once(payload, error);
  if (!error && written < payload.size()) {
    auto sent = co_await bounded(timer, SEND_TIMEOUT,
                                 [&](auto token) { return connection.send(payload.substr(written), token); });
    if (sent.timed_out) co_return ReadOutcome{"发送数据超时", {}, false};
    error = sent.error;
    written += sent.bytes;
  }
  // A write that stops short without an error is a failure all the same.
  if (!error && written != payload.size()) error = asio::error::make_error_code(asio::error::connection_aborted);
  if (error) co_return ReadOutcome{"发送数据失败: " + error.message(), {}, false};
  auto outcome =
      co_await read_reply(connection.stream(), connection.read_deadline(), timer, limit, connection.last_reply_size);
  connection.last_reply_size = outcome.reply.size();
  co_return outcome;
}

}  // namespace

asio::awaitable<ApiResponse> exchange(TcpConnectionPool& pool, ActiveConnections& registry, const TcpConfig& config) {
  auto addr = co_await resolve(config.host, config.port, SEND_TIMEOUT);
  if (!addr) co_return ApiResponse::failure(addr.error());
  const std::string addr_text = socket_address_text(addr.value());
  support::log_line("📡 TCP请求目标: " + addr_text);

  const auto payload = normalize_request_data(config.request_data);
  if (!payload) co_return ApiResponse::failure("请求数据为空");

  std::optional<support::AsyncMutex::Guard> held;
  auto checked_out = co_await checkout(pool, addr.value(), held);
  if (!checked_out) co_return ApiResponse::failure(checked_out.error());
  TcpConnection& connection = *checked_out.value();
  const auto limit = read_limit(config.read_timeout);

  connection.in_use = true;
  connection.last_used = pool.now();
  connection.carried_exchange = true;
  auto outcome = co_await converse(connection, *payload, limit);
  connection.in_use = false;
  if (!outcome.reusable) connection.retire();
  const std::string n = std::to_string(outcome.reply.size());
  if (!outcome.failure) {
    support::log_line("✅ 成功接收响应: " + n + " 字节");
    registry.put(connection.id(), addr.value());
  }

  // The pool's lock is never awaited while a connection's is held.
  held.reset();
  if (connection.retired()) co_await pool.forget(checked_out.value());
  if (outcome.failure) co_return ApiResponse::failure(*outcome.failure);

  auto response = ApiResponse::delivered(addr_text, std::move(outcome.reply), connection.id());
  support::log_line("📥 收到响应，长度: " + n + " 字节");
  co_return response;
}

}  // namespace channel
