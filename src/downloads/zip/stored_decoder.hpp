#pragma once

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 0: the data is stored as it is.
class StoredDecoder : public Decoder {
 public:
  explicit StoredDecoder(CompressedInput& input) : input_(input) {}

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  CompressedInput& input_;
};

}  // namespace zip
