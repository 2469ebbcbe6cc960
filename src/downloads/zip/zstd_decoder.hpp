#pragma once

#define ZSTD_STATIC_LINKING_ONLY  // the buffer-less API, which decodes straight into our own window
#include <zstd.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "downloads/zip/cached_buffer.hpp"
#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Methods 93 and 20: one or more Zstandard frames that fill the entry's compressed size. Each block
// is decoded into a round buffer that also serves as the window, and handed out from there.
class ZstdDecoder : public ChunkDecoder {
 public:
  explicit ZstdDecoder(CompressedInput& input) : input_(input) {}
  ~ZstdDecoder() override;
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;

  support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t> scratch) override;

 private:
  // Exactly `length` contiguous input bytes, or an empty span when the entry ends first.
  support::Result<std::span<const std::uint8_t>> take(std::size_t length);
  support::Result<bool> size_window();

  CompressedInput& input_;
  ZSTD_DCtx* context_ = nullptr;
  bool frame_open_ = false;            // a frame has begun and not yet ended
  std::vector<std::uint8_t> staging_;  // input that straddles two of the input's chunks
  std::uint8_t header_[ZSTD_FRAMEHEADERSIZE_MAX] = {};
  std::size_t header_size_ = 0;
  bool window_ready_ = false;
  std::unique_ptr<CachedBuffer> window_;
  std::size_t block_max_ = 0;
  bool wrap_ = false;
  std::size_t at_ = 0;  // where the next block goes in the window
};

}  // namespace zip
