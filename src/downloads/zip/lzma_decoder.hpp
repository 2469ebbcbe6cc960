#pragma once

#include <lzma.h>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 14: the ZIP's own LZMA header (version, properties size, five property bytes), then raw
// LZMA1 through liblzma, which stops at the known size and accepts an end marker there or not.
class LzmaDecoder : public Decoder {
 public:
  LzmaDecoder(CompressedInput& input, std::uint64_t uncompressed_size)
      : input_(input), uncompressed_size_(uncompressed_size) {}
  ~LzmaDecoder() override;
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  support::Result<bool> start();

  CompressedInput& input_;
  std::uint64_t uncompressed_size_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace zip
