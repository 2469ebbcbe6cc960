#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platformtest {

// One fuzz input: the bytes as a page message. Whatever the bridge's reader makes of them must
// agree with the JSON library's own parser; the answer says how it did not, or is empty.
std::optional<std::string> fuzz_one_message(const std::uint8_t* data, std::size_t size);

}  // namespace platformtest
