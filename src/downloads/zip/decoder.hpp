#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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

  // The next decompressed bytes, valid until the next call; empty only once the stream has ended.
  // Decoders that produce into buffers of their own hand those out and leave `scratch` unused.
  virtual support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t> scratch) {
    auto got = read(scratch);
    if (!got) return support::Result<std::span<const std::uint8_t>>::fail(got.error());
    return support::Result<std::span<const std::uint8_t>>::ok(scratch.first(got.value()));
  }
};

// A decoder whose output lives mostly in its own buffers: `read` copies from what `next` hands out,
// unless `next` decoded into the very buffer it was given.
class ChunkDecoder : public Decoder {
 public:
  support::Result<std::size_t> read(std::span<std::uint8_t> out) final {
    if (pending_.empty()) {
      auto chunk = next(out);
      if (!chunk) return support::Result<std::size_t>::fail(chunk.error());
      pending_ = chunk.value();
    }
    std::size_t count = std::min(out.size(), pending_.size());
    if (count > 0 && pending_.data() != out.data()) std::memcpy(out.data(), pending_.data(), count);
    pending_ = pending_.subspan(count);
    return support::Result<std::size_t>::ok(count);
  }

 private:
  std::span<const std::uint8_t> pending_;
};

inline constexpr const char* kTruncatedData = "unexpected end of compressed data";

}  // namespace zip
