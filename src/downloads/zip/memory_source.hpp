/*
 * Serves reads from caller-owned bytes without copying the whole archive; each read copies just
 * the range asked for.
 */
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "downloads/zip/byte_source.hpp"

namespace zip {

// An archive held in memory by the caller, who keeps the bytes alive.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const override { return bytes_.size(); }

  support::Result<std::size_t> read_at(std::uint64_t offset, void* buffer, std::size_t length) override {
    // Past the end or nothing asked gives 0 bytes, not an error.
    if (offset >= bytes_.size() || length == 0) return support::Result<std::size_t>::ok(0);
    // Size 100, offset 90, length 50 copies 10 bytes.
    std::size_t count = std::min<std::uint64_t>(length, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return support::Result<std::size_t>::ok(count);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace zip
