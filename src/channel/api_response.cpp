/*
 * Builds the JSON reply of a TCP request. A failure carries only text, while a delivery carries
 * the reply bytes as text or as base64.
 */
#include "channel/api_response.hpp"

#include "support/base64.hpp"
#include "support/utf8.hpp"

namespace channel {

ApiResponse ApiResponse::failure(std::string text) {
  ApiResponse response;
  response.error_message = std::move(text);
  return response;
}

ApiResponse ApiResponse::delivered(const std::string& addr, std::string reply, std::string connection_id) {
  // Invalid UTF-8 is base64-encoded and marked binary, yet response_length still counts the
  // received bytes, not the encoded ones.
  const bool text = support::is_valid_utf8(reply);
  const auto length = static_cast<std::uint64_t>(reply.size());
  nlohmann::ordered_json result;
  result["addr"] = addr;
  result["message"] = "TCP通信成功";
  // The empty placeholder fixes response's place in the ordered output before the later members
  // are added.
  result["response"] = "";
  result["response_length"] = length;
  result["response_type"] = text ? "text" : "binary";
  // Filled last: the object copies its members whenever it grows, and this one may be large.
  result["response"] = text ? std::move(reply) : support::base64_encode(reply);
  ApiResponse response;
  response.success = true;
  response.data = std::move(result);
  response.connection_id = std::move(connection_id);
  return response;
}

nlohmann::ordered_json ApiResponse::to_json() const {
  nlohmann::ordered_json out;
  out["success"] = success;
  if (data) out["data"] = *data;
  if (error_message) out["error_message"] = *error_message;
  if (connection_id) out["connection_id"] = *connection_id;
  return out;
}

}  // namespace channel
