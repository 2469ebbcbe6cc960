#pragma once

#include <cstdint>
#include <span>
#include "downloads/zip/byte_source.hpp"
#include "downloads/zip/cached_buffer.hpp"

namespace zip {

// The compressed bytes of one entry, read from the archive in bounded chunks.
class CompressedInput {
 public:
  CompressedInput(ByteSource& source, std::uint64_t offset, std::uint64_t size);

  // The bytes not yet consumed, refilled from the archive when none are left; empty once every
  // byte of the entry has been consumed.
  support::Result<std::span<const std::uint8_t>> available();
  void consume(std::size_t count) { begin_ += count; }

  // Starts again at the entry's first compressed byte.
  void rewind();
  std::uint64_t size() const { return size_; }

  // Copies exactly `length` bytes; false when the entry ends first.
  support::Result<bool> read_exact(std::uint8_t* out, std::size_t length);

 private:
  static constexpr std::size_t kChunk = 256 * 1024;

  ByteSource& source_;
  std::uint64_t offset_;
  std::uint64_t size_;
  std::uint64_t next_;       // archive offset of the next chunk
  std::uint64_t remaining_;  // entry bytes not yet read from the archive
  CachedBuffer buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace zip
