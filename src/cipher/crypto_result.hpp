#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/result.hpp"

namespace cipher {

// The reply of both cipher commands: every outcome, failures included, is one of these.
struct CryptoResult {
  bool success = false;
  std::string data;
  std::optional<std::string> error;

  static CryptoResult from(const support::Result<std::string>& outcome);

  // {"success", "data", "error"} in that order; `error` is null on success.
  nlohmann::ordered_json to_json() const;
};

}  // namespace cipher
