/*
 * Serves one entry's compressed bytes from a buffer of at most kChunk bytes, refilling it from the
 * archive only after everything it last handed out was consumed. rewind resets the cursors to the
 * entry's start; read_exact builds exact-length copies on available and consume.
 */
#include "downloads/zip/compressed_input.hpp"

#include <algorithm>
#include <cstring>

namespace zip {

CompressedInput::CompressedInput(ByteSource& source, std::uint64_t offset, std::uint64_t size)
    : source_(source),
      offset_(offset),
      size_(size),
      next_(offset),
      remaining_(size),
      buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk))) {}

support::Result<std::span<const std::uint8_t>> CompressedInput::available() {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  if (begin_ == end_ && remaining_ > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, buffer_.size()));
    auto got = source_.read_at(next_, buffer_.data(), want);
    if (!got) return Bytes::fail(got.error());
    // A short read means the archive ends inside the entry's declared size. A 600 KiB entry is
    // read as 256, 256 and 88 KiB.
    if (got.value() != want) return Bytes::fail("unexpected end of archive");
    next_ += want;
    remaining_ -= want;
    begin_ = 0;
    end_ = want;
  }
  return Bytes::ok(std::span<const std::uint8_t>(buffer_.data() + begin_, end_ - begin_));
}

void CompressedInput::rewind() {
  next_ = offset_;
  remaining_ = size_;
  begin_ = end_ = 0;
}

support::Result<bool> CompressedInput::read_exact(std::uint8_t* out, std::size_t length) {
  while (length > 0) {
    auto bytes = available();
    if (!bytes) return support::Result<bool>::fail(bytes.error());
    // The entry is exhausted; bytes already copied stay in out.
    if (bytes.value().empty()) return support::Result<bool>::ok(false);
    std::size_t count = std::min(length, bytes.value().size());
    std::memcpy(out, bytes.value().data(), count);
    consume(count);
    out += count;
    length -= count;
  }
  return support::Result<bool>::ok(true);
}

}  // namespace zip
