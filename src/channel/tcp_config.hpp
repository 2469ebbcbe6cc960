#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/result.hpp"

namespace channel {

// One exchange with one server.
struct TcpConfig {
  std::string host;
  std::uint16_t port = 0;
  std::optional<std::string> request_data;
  std::optional<std::uint64_t> read_timeout;  // seconds
  std::optional<std::string> connection_id;   // accepted, never used: the pool picks by address

  // From an object or a five-element array; the error names "struct TcpConfig".
  static support::Result<TcpConfig> read(const nlohmann::ordered_json& value);
};

}  // namespace channel
