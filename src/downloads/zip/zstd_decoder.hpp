#pragma once

#include <zstd.h>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Methods 93 and 20: one or more Zstandard frames that fill the entry's compressed size.
class ZstdDecoder : public Decoder {
 public:
  explicit ZstdDecoder(CompressedInput& input) : input_(input) {}
  ~ZstdDecoder() override;
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  CompressedInput& input_;
  ZSTD_DCtx* context_ = nullptr;
  bool frame_open_ = false;  // a frame has begun and not yet ended
};

}  // namespace zip
