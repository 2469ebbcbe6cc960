/*
 * Turns a cipher outcome into the reply object: a success carries the output and no error, and a
 * failure carries empty data and the error text.
 */
#include "cipher/crypto_result.hpp"

namespace cipher {

CryptoResult CryptoResult::from(const support::Result<std::string>& outcome) {
  if (outcome) return CryptoResult{true, outcome.value(), std::nullopt};
  return CryptoResult{false, "", outcome.error()};
}

nlohmann::ordered_json CryptoResult::to_json() const {
  nlohmann::ordered_json out;
  out["success"] = success;
  out["data"] = data;
  out["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
  return out;
}

}  // namespace cipher
