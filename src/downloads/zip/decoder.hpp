#pragma once

#include <cstdint>
#include <span>

#include "support/result.hpp"

namespace zip {

// A streaming decompressor over one entry's compressed bytes.
class Decoder {
 public:
  virtual ~Decoder() = default;

  // Fills as much of `out` (never empty) as it can with the next decompressed bytes; answers 0 only
  // once the compressed stream has ended. The error says what is wrong with the data.
  virtual support::Result<std::size_t> read(std::span<std::uint8_t> out) = 0;
};

inline constexpr const char* kTruncatedData = "unexpected end of compressed data";

}  // namespace zip
