#include "channel/tcp_connection_pool.hpp"

#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>

#include "channel/bounded_io.hpp"
#include "channel/socket_address.hpp"

namespace channel {

using support::Result;

TcpConnectionPool::TcpConnectionPool(PoolTimings timings) : shared_(std::make_shared<Shared>(std::move(timings))) {}

asio::awaitable<TcpConnectionPool::Handle> TcpConnectionPool::fresh_entry(
    const std::string& key, std::optional<support::AsyncMutex::Guard>& held) {
  auto reading = co_await shared_->lock.read();
  auto found = shared_->connections.find(key);
  if (found == shared_->connections.end()) co_return nullptr;
  Handle connection = found->second;
  // Waits out a running exchange while holding the read lock.
  auto guard = co_await connection->lock().lock();
  const bool reusable =
      !connection->in_use && !connection->retired() && now() - connection->last_used < shared_->timings.idle_timeout;
  if (!reusable) co_return nullptr;
  held.emplace(std::move(guard));
  co_return connection;
}

asio::awaitable<Result<TcpConnectionPool::Handle>> TcpConnectionPool::get_connection(
    asio::ip::tcp::endpoint addr, std::optional<support::AsyncMutex::Guard>& held) {
  const std::string key = socket_address_text(addr);
  if (auto reused = co_await fresh_entry(key, held)) co_return Result<Handle>::ok(std::move(reused));

  const auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::socket stream(executor);
  asio::steady_timer timer(executor);
  // Bounded: an address that never answers would otherwise hold the exchange for the system's
  // whole connect time-out.
  auto connected =
      co_await bounded_wait(timer, SEND_TIMEOUT, [&](auto token) { return stream.async_connect(addr, token); });
  if (connected.timed_out) co_return Result<Handle>::fail("TCP连接超时");
  if (connected.error) co_return Result<Handle>::fail("TCP连接失败: " + connected.error.message());
  std::error_code option_error;
  stream.set_option(asio::ip::tcp::no_delay(true), option_error);
  if (option_error) co_return Result<Handle>::fail("设置TCP_NODELAY失败: " + option_error.message());
  auto connection = std::make_shared<TcpConnection>(std::move(stream), addr, now());

  auto writing = co_await shared_->lock.write();
  // One retired by an exchange that has not reached its `forget` yet is gone already.
  std::erase_if(shared_->connections, [](const auto& entry) { return entry.second->retired(); });
  evict_one_for(addr);
  shared_->connections[key] = connection;
  // Nobody can wait for it yet: the write lock keeps every reader out.
  held = connection->lock().try_lock();
  co_return Result<Handle>::ok(std::move(connection));
}

void TcpConnectionPool::evict_one_for(const asio::ip::tcp::endpoint& addr) {
  using Entry = std::map<std::string, Handle>::iterator;
  std::vector<Entry> candidates;
  for (auto entry = shared_->connections.begin(); entry != shared_->connections.end(); ++entry) {
    if (entry->second->addr().address() == addr.address()) candidates.push_back(entry);
  }
  if (candidates.size() < max_connections) return;
  // A connection in an exchange ranks below every idle one (its exchange runs on undisturbed);
  // idle ones rank by the start of their last exchange. Ties go to the first candidate.
  std::optional<Entry> lowest;
  std::optional<Clock::time_point> lowest_rank;  // empty: busy
  for (auto entry : candidates) {
    auto held = entry->second->lock().try_lock();
    if (!held) {
      lowest = entry;
      lowest_rank.reset();
      break;
    }
    if (!lowest || entry->second->last_used < *lowest_rank) {
      lowest = entry;
      lowest_rank = entry->second->last_used;
    }
  }
  shared_->connections.erase(*lowest);
}

asio::awaitable<void> TcpConnectionPool::cleanup() {
  auto writing = co_await shared_->lock.write();
  const auto at = now();
  for (auto entry = shared_->connections.begin(); entry != shared_->connections.end();) {
    bool stale = false;
    if (auto held = entry->second->lock().try_lock())
      stale = at - entry->second->last_used > shared_->timings.idle_timeout;
    entry = stale ? shared_->connections.erase(entry) : std::next(entry);
  }
}

asio::awaitable<void> TcpConnectionPool::forget(const Handle& connection) {
  auto writing = co_await shared_->lock.write();
  auto found = shared_->connections.find(socket_address_text(connection->addr()));
  if (found != shared_->connections.end() && found->second == connection) shared_->connections.erase(found);
}

asio::awaitable<void> TcpConnectionPool::remove(const std::string& key, const std::function<void()>& then) {
  auto writing = co_await shared_->lock.write();
  shared_->connections.erase(key);
  then();
}

asio::awaitable<std::vector<std::string>> TcpConnectionPool::keys() {
  auto reading = co_await shared_->lock.read();
  std::vector<std::string> out;
  for (const auto& [key, connection] : shared_->connections) out.push_back(key);
  co_return out;
}

}  // namespace channel
