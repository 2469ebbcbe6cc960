#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zip {

// A canonical Huffman decoding table for the bit order of Deflate: one lookup in a root table
// indexed by the next `root_bits` bits, and a second one in a subtable for longer codes.
// An entry holds the code length (bits 0-7), a tag (8-15) and a value (16-31).
class HuffmanTable {
 public:
  static constexpr unsigned kMaxCodeLength = 15;
  static constexpr unsigned kMaxRootBits = 10;
  static constexpr unsigned kLiteral = 0x40;
  static constexpr unsigned kEndOfBlock = 0x41;
  static constexpr unsigned kInvalid = 0x42;
  static constexpr unsigned kLink = 0x80;  // plus the subtable's index width

  // What a symbol decodes to: a tag (kLiteral, kEndOfBlock, kInvalid or a number of extra bits)
  // and a value (a literal, or the base of a length or distance).
  static constexpr std::uint32_t symbol(unsigned tag, unsigned value) { return (value << 16) | (tag << 8); }

  // `root_bits` is at most kMaxRootBits. False when the lengths over-subscribe the code. Unused bit patterns of an
  // incomplete code decode as kInvalid.
  bool build(std::span<const std::uint8_t> lengths, const std::uint32_t* symbols, unsigned root_bits);

  // The entry for the code at the low end of `bits` (which holds at least 15 bits).
  std::uint32_t decode(std::uint64_t bits) const {
    std::uint32_t entry = table_[bits & root_mask_];
    unsigned tag = (entry >> 8) & 0xFF;
    if (tag & kLink) {
      unsigned width = tag & 0x3F;
      entry = table_[(entry >> 16) + ((bits >> root_bits_) & ((1u << width) - 1))];
    }
    return entry;
  }

  static unsigned length_of(std::uint32_t entry) { return entry & 0xFF; }
  static unsigned tag_of(std::uint32_t entry) { return (entry >> 8) & 0xFF; }
  static unsigned value_of(std::uint32_t entry) { return entry >> 16; }

 private:
  std::vector<std::uint32_t> table_;
  std::vector<std::uint16_t> reversed_;  // per symbol, its code in stream bit order
  unsigned root_bits_ = 0;
  std::uint64_t root_mask_ = 0;
};

}  // namespace zip
