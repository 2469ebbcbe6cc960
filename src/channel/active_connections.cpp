/*
 * A registry from id to endpoint, safe to share between threads, backed by an ordered map.
 */
#include "channel/active_connections.hpp"

namespace channel {

void ActiveConnections::put(const std::string& id, const asio::ip::tcp::endpoint& addr) {
  std::lock_guard lock(mutex_);
  // Writing an existing id replaces its address instead of adding a second entry.
  entries_[id] = addr;
}

std::optional<asio::ip::tcp::endpoint> ActiveConnections::find(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void ActiveConnections::erase(const std::string& id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

// Copies under the lock, giving a sorted snapshot that later puts and erases do not change.
std::vector<std::string> ActiveConnections::ids() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [id, addr] : entries_) out.push_back(id);
  return out;
}

}  // namespace channel
