#pragma once

#include <string>
#include <string_view>

namespace cipher {

// Why `support::base64_decode` refused the text: the first fault, with its offset.
std::string describe_base64_fault(std::string_view text);

// Why `support::is_valid_utf8` refused the bytes: the first invalid sequence and its index.
std::string describe_utf8_fault(std::string_view bytes);

}  // namespace cipher
