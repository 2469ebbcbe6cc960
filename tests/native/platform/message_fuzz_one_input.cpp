#include "message_fuzz_one_input.hpp"

#include <string_view>

#include "platform/message_reading.hpp"

namespace platformtest {

std::optional<std::string> fuzz_one_message(const std::uint8_t* data, std::size_t size) {
  using nlohmann::ordered_json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = platform::read_message(text);
  if (!read && read.error().find("nested deeper") != std::string::npos) return std::nullopt;

  // The library's parser builds the same value, only in time quadratic in an object's keys,
  // which the small inputs of a fuzzer never notice.
  const ordered_json parsed = ordered_json::parse(text, nullptr, false);
  const bool message = !parsed.is_discarded() && parsed.is_object() && parsed.contains("cmd") &&
                       parsed["cmd"].is_string() &&
                       (!parsed.contains("args") || parsed["args"].is_null() || parsed["args"].is_object());
  if (!read) return message ? std::optional<std::string>("refused a message: " + read.error()) : std::nullopt;
  if (!message) return "read something that is no message";
  if (read.value().cmd != parsed["cmd"].get<std::string>()) return "read another command name";
  const ordered_json args =
      parsed.contains("args") && !parsed["args"].is_null() ? parsed["args"] : ordered_json::object();
  if (read.value().args != args) return "read other arguments";
  return std::nullopt;
}

}  // namespace platformtest
