#pragma once

#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/pool_timings.hpp"
#include "channel/tcp_connection.hpp"
#include "support/async_rw_lock.hpp"
#include "support/result.hpp"

namespace channel {

// Open connections, one per server socket address and at most `max_connections` per server IP.
// Copies share one map, so the sweep works on the commands' pool.
class TcpConnectionPool {
 public:
  using Handle = std::shared_ptr<TcpConnection>;

  explicit TcpConnectionPool(PoolTimings timings = {});

  // A fresh pooled connection, or a new one (replacing, and maybe evicting, older entries), with
  // its lock in `held`: a caller that waited for an exchange on it goes on at once, instead of
  // queueing for it again behind every other caller that waited too.
  asio::awaitable<support::Result<Handle>> get_connection(asio::ip::tcp::endpoint addr,
                                                          std::optional<support::AsyncMutex::Guard>& held);

  // One idle sweep.
  asio::awaitable<void> cleanup();

  // Removes the entry of a retired connection, if it is still the one under its key, so a dead
  // connection never stays listed where the eviction rule would remove a healthy one instead.
  asio::awaitable<void> forget(const Handle& connection);

  // Removes the entry under `key` if there is one, and runs `then` before the pool is unlocked.
  asio::awaitable<void> remove(const std::string& key, const std::function<void()>& then);

  asio::awaitable<std::vector<std::string>> keys();

  Clock::time_point now() const { return shared_->timings.now(); }
  const PoolTimings& timings() const { return shared_->timings; }

  static constexpr std::size_t max_connections = 3;

 private:
  struct Shared {
    explicit Shared(PoolTimings t) : timings(std::move(t)) {}
    PoolTimings timings;
    support::AsyncRwLock lock;
    std::map<std::string, Handle> connections;
  };

  asio::awaitable<Handle> fresh_entry(const std::string& key, std::optional<support::AsyncMutex::Guard>& held);
  void evict_one_for(const asio::ip::tcp::endpoint& addr);

  std::shared_ptr<Shared> shared_;
};

}  // namespace channel
