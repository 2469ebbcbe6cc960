#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace platform {

// Deeper nesting than any command needs; it bounds every recursive walk of the arguments later on.
inline constexpr std::size_t kMaxMessageDepth = 256;

// Larger than any command's arguments; keeps one message from holding the main thread for long.
inline constexpr std::size_t kMaxMessageBytes = 64 << 20;

// One page message, {cmd, args}; absent or null args read as an empty object.
struct Message {
  std::string cmd;
  nlohmann::ordered_json args;
};

// Reads the JSON text of a page message in time linear in its size and without recursion, so a
// hostile message can neither overflow the stack nor stall the main thread. Members keep their
// order; a repeated key keeps its first place and its last value.
support::Result<Message> read_message(std::string_view text);

}  // namespace platform
