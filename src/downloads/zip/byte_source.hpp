#pragma once

#include <cstddef>
#include <cstdint>

#include "support/result.hpp"

namespace zip {

// Random access to the bytes of an archive, so the reader can work on a file or on memory alike.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  virtual std::uint64_t size() const = 0;

  // Reads up to `length` bytes at `offset`; fewer only where the source ends.
  virtual support::Result<std::size_t> read_at(std::uint64_t offset, void* buffer, std::size_t length) = 0;
};

}  // namespace zip
