#pragma once

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 0: the data is stored as it is, and handed out straight from the input's buffer.
class StoredDecoder : public ChunkDecoder {
 public:
  explicit StoredDecoder(CompressedInput& input) : input_(input) {}

  support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t> scratch) override;

 private:
  CompressedInput& input_;
};

}  // namespace zip
