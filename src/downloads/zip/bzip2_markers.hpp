#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zip {

// The 48-bit markers that begin each bzip2 block and the end of the stream. Blocks are not aligned
// to bytes, so the markers are searched for at every bit.
struct Bzip2Marker {
  std::uint64_t bit;  // from the first bit of the stream, most significant bit of a byte first
  bool end_of_stream;
};

class Bzip2MarkerScanner {
 public:
  // Scans the stream's next bytes; appends, in order, each marker whose last bit is among them. The
  // four header bytes are never taken for a marker.
  void scan(std::span<const std::uint8_t> bytes, std::vector<Bzip2Marker>& found);

 private:
  std::uint64_t window_ = 0;  // the last eight bytes seen, the latest lowest
  std::uint64_t seen_ = 0;    // bytes seen so far
};

// Bits [bit, bit + count) of `bytes` (count at most 32), read most significant first.
std::uint32_t read_bits(std::span<const std::uint8_t> bytes, std::uint64_t bit, unsigned count);

}  // namespace zip
