#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "support/result.hpp"

namespace channel {

// The argument `api` of tcp_request_command.
struct ApiRequest {
  std::string command;          // a label for the diagnostic line only
  nlohmann::ordered_json data;  // read as a TcpConfig by the exchange

  // From an object or a two-element array; the error names "struct ApiRequest".
  static support::Result<ApiRequest> read(const nlohmann::ordered_json& value);
};

}  // namespace channel
