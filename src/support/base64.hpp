#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace support {

// Standard alphabet, padded.
std::string base64_encode(std::string_view bytes);

// Accepts only the canonical padded form: no whitespace, no URL-safe letters, no leftover bits.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace support
