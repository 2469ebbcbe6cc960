#pragma once

#include <asio/ip/tcp.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace channel {

// The ids of connections that completed an exchange, with their server's address. Each call
// holds the mutex for one map operation only.
class ActiveConnections {
 public:
  void put(const std::string& id, const asio::ip::tcp::endpoint& addr);
  std::optional<asio::ip::tcp::endpoint> find(const std::string& id) const;
  void erase(const std::string& id);
  std::vector<std::string> ids() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, asio::ip::tcp::endpoint> entries_;
};

}  // namespace channel
