#include "downloads/zip/bzip2_markers.hpp"

namespace zip {
namespace {

constexpr std::uint64_t kBlockMarker = 0x314159265359;
constexpr std::uint64_t kEndMarker = 0x177245385090;
constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;
constexpr std::uint64_t kHeaderBits = 32;

// Whatever the bit offset of a marker ending in the latest byte, the byte two before the latest lies
// wholly inside it: the values it can then take let almost every byte be passed over at one look.
struct ThirdByteTable {
  bool possible[256] = {};
  constexpr ThirdByteTable() {
    for (std::uint64_t marker : {kBlockMarker, kEndMarker})
      for (int shift = 0; shift < 8; ++shift) possible[(marker >> (16 - shift)) & 0xFF] = true;
  }
};
constexpr ThirdByteTable kThirdByte;

}  // namespace

void Bzip2MarkerScanner::scan(std::span<const std::uint8_t> bytes, std::vector<Bzip2Marker>& found) {
  for (std::uint8_t byte : bytes) {
    window_ = (window_ << 8) | byte;
    ++seen_;
    if (seen_ < 7 || !kThirdByte.possible[(window_ >> 16) & 0xFF]) continue;
    // The marker ending `shift` bits before the end of this byte; larger shifts begin earlier.
    for (int shift = 7; shift >= 0; --shift) {
      std::uint64_t candidate = (window_ >> shift) & kMask;
      if (candidate != kBlockMarker && candidate != kEndMarker) continue;
      std::uint64_t begin = seen_ * 8 - static_cast<std::uint64_t>(shift) - 48;
      if (begin >= kHeaderBits) found.push_back({begin, candidate == kEndMarker});
    }
  }
}

std::uint32_t read_bits(std::span<const std::uint8_t> bytes, std::uint64_t bit, unsigned count) {
  std::uint64_t value = 0;
  for (std::uint64_t at = bit; at < bit + count; ++at) value = (value << 1) | ((bytes[at / 8] >> (7 - at % 8)) & 1);
  return static_cast<std::uint32_t>(value);
}

}  // namespace zip
