#include "downloads/zip/zstd_decoder.hpp"

#include <zstd_errors.h>

#include <algorithm>
#include <cstring>

namespace zip {
namespace {

// The streaming decoder's default limit (2^27 bytes): a frame may not ask for more memory than that.
constexpr unsigned long long kLargestWindow = 1ull << ZSTD_WINDOWLOG_LIMIT_DEFAULT;

}  // namespace

ZstdDecoder::~ZstdDecoder() { ZSTD_freeDCtx(context_); }

support::Result<std::span<const std::uint8_t>> ZstdDecoder::take(std::size_t length) {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  auto bytes = input_.available();
  if (!bytes) return bytes;
  if (bytes.value().size() >= length) {
    input_.consume(length);
    return Bytes::ok(bytes.value().first(length));
  }
  staging_.resize(length);
  auto whole = input_.read_exact(staging_.data(), length);
  if (!whole) return Bytes::fail(whole.error());
  if (!whole.value()) return Bytes::ok({});
  return Bytes::ok(std::span<const std::uint8_t>(staging_));
}

// Sizes the round buffer from the frame header gathered so far: the window, or the whole content when
// that is smaller, plus room for the blocks that may follow the window's end.
support::Result<bool> ZstdDecoder::size_window() {
  using Sized = support::Result<bool>;
  ZSTD_frameHeader header{};
  std::size_t status = ZSTD_getFrameHeader(&header, header_, header_size_);
  if (ZSTD_isError(status)) return Sized::fail(ZSTD_getErrorName(status));
  if (status != 0) return Sized::fail(kTruncatedData);
  if (header.windowSize > kLargestWindow)
    return Sized::fail(ZSTD_getErrorString(ZSTD_error_frameParameter_windowTooLarge));
  std::size_t needed = ZSTD_decodingBufferSize_min(header.windowSize, header.frameContentSize);
  if (ZSTD_isError(needed)) return Sized::fail(ZSTD_getErrorName(needed));
  // No frame needs the one before it, so a window big enough already serves the next frame as well.
  if (!window_ || window_->size() < needed) {
    window_.reset();
    window_ = std::make_unique<CachedBuffer>(needed);
  }
  // A buffer that holds the whole content is never wrapped; a smaller one is a ring of at least the
  // window and two blocks, and wraps before a block could run past its end.
  wrap_ = header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN || needed < header.frameContentSize;
  block_max_ = header.blockSizeMax;
  at_ = 0;
  window_ready_ = true;
  return Sized::ok(true);
}

support::Result<std::span<const std::uint8_t>> ZstdDecoder::next(std::span<std::uint8_t>) {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  if (context_ == nullptr) {
    context_ = ZSTD_createDCtx();
    if (context_ == nullptr) return Bytes::fail("out of memory");
  }
  for (;;) {
    if (!frame_open_) {
      auto rest = input_.available();
      if (!rest) return rest;
      if (rest.value().empty()) return Bytes::ok({});
      ZSTD_decompressBegin(context_);
      frame_open_ = true;
      header_size_ = 0;
      window_ready_ = false;
    }
    const std::size_t wanted = ZSTD_nextSrcSizeToDecompress(context_);
    if (wanted == 0) {
      frame_open_ = false;
      continue;
    }
    const ZSTD_nextInputType_e kind = ZSTD_nextInputType(context_);
    if (!window_ready_ && kind != ZSTDnit_frameHeader && kind != ZSTDnit_skippableFrame) {
      auto sized = size_window();
      if (!sized) return Bytes::fail(sized.error());
    }
    auto bytes = take(wanted);
    if (!bytes) return bytes;
    if (bytes.value().empty()) return Bytes::fail(kTruncatedData);
    if (kind == ZSTDnit_frameHeader && header_size_ + wanted <= sizeof header_) {
      std::memcpy(header_ + header_size_, bytes.value().data(), wanted);
      header_size_ += wanted;
    }
    std::uint8_t* into = window_ ? window_->data() + at_ : nullptr;
    std::size_t room = window_ ? window_->size() - at_ : 0;
    std::size_t produced = ZSTD_decompressContinue(context_, into, room, bytes.value().data(), wanted);
    if (ZSTD_isError(produced)) return Bytes::fail(ZSTD_getErrorName(produced));
    if (produced == 0) continue;
    std::span<const std::uint8_t> out(into, produced);
    at_ += produced;
    if (wrap_ && window_->size() - at_ < block_max_) at_ = 0;
    return Bytes::ok(out);
  }
}

}  // namespace zip
