#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace channel {

// The reply of tcp_request_command: either delivered (data and connection id) or failed (a text).
struct ApiResponse {
  bool success = false;
  std::optional<nlohmann::ordered_json> data;
  std::optional<std::string> error_message;
  std::optional<std::string> connection_id;

  static ApiResponse failure(std::string text);
  // `addr` is the socket address text; `reply` the bytes as received, taken over as the text when
  // they are valid UTF-8 (a large reply is not copied again).
  static ApiResponse delivered(const std::string& addr, std::string reply, std::string connection_id);

  // Members in declaration order; absent ones are left out, never written as null.
  nlohmann::ordered_json to_json() const;
};

}  // namespace channel
