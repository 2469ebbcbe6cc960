/*
 * Fills the two-level table that HuffmanTable::decode reads. Code lengths are checked against
 * over-subscription, canonical codes are handed out in symbol order within each length and
 * bit-reversed for Deflate's order, and each code is copied into every slot whose low bits match
 * it.
 */
#include "downloads/zip/huffman_table.hpp"

#include <algorithm>
#include <array>

namespace zip {
namespace {

unsigned reverse_bits(unsigned code, unsigned length) {
  unsigned reversed = 0;
  for (unsigned i = 0; i < length; ++i) {
    // Code 0b110 of length 3 comes out as 0b011.
    reversed = (reversed << 1) | (code & 1);
    code >>= 1;
  }
  return reversed;
}

}  // namespace

bool HuffmanTable::build(std::span<const std::uint8_t> lengths, const std::uint32_t* symbols, unsigned root_bits) {
  std::array<unsigned, kMaxCodeLength + 1> count{};
  for (std::uint8_t length : lengths) {
    if (length > kMaxCodeLength) return false;
    ++count[length];
  }
  // Length 0 marks an unused symbol; zeroing its count keeps it out of both the check and the code
  // assignment.
  count[0] = 0;
  int left = 1;
  for (unsigned length = 1; length <= kMaxCodeLength; ++length) {
    // `left` counts free codes at each length; three codes of length 1 give 2-3 = -1 and fail. A
    // positive remainder is an incomplete code, which is accepted.
    left = (left << 1) - static_cast<int>(count[length]);
    if (left < 0) return false;
  }
  std::array<unsigned, kMaxCodeLength + 2> next_code{};
  for (unsigned length = 1, code = 0; length <= kMaxCodeLength; ++length) {
    // Lengths {2,1,3,3} give first codes 0, 2 and 6 for lengths 1, 2 and 3: symbol 1 gets 0,
    // symbol 0 gets 10, symbols 2 and 3 get 110 and 111.
    code = (code + count[length - 1]) << 1;
    next_code[length] = code;
  }

  root_bits_ = root_bits;
  root_mask_ = (std::uint64_t{1} << root_bits) - 1;
  const std::uint32_t invalid = symbol(kInvalid, 0);
  const std::size_t root_size = std::size_t{1} << root_bits;
  table_.assign(root_size, invalid);
  reversed_.assign(lengths.size(), 0);

  // Codes longer than the root share a subtable per root prefix, as wide as the longest of them.
  std::array<std::uint8_t, std::size_t{1} << kMaxRootBits> longest{};
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    unsigned length = lengths[s];
    if (length == 0) continue;
    reversed_[s] = static_cast<std::uint16_t>(reverse_bits(next_code[length]++, length));
    if (length > root_bits) {
      auto& widest = longest[reversed_[s] & root_mask_];
      widest = std::max<std::uint8_t>(widest, static_cast<std::uint8_t>(length));
    }
  }
  for (std::size_t prefix = 0; prefix < root_size; ++prefix) {
    if (longest[prefix] == 0) continue;
    unsigned width = longest[prefix] - root_bits;
    // A link's value is where its subtable starts; subtables follow the root in prefix order.
    table_[prefix] = symbol(kLink | width, static_cast<unsigned>(table_.size()));
    table_.resize(table_.size() + (std::size_t{1} << width), invalid);
  }

  for (std::size_t s = 0; s < lengths.size(); ++s) {
    unsigned length = lengths[s];
    if (length == 0) continue;
    std::uint32_t entry = symbols[s] | length;
    unsigned code = reversed_[s];
    if (length <= root_bits) {
      // The bits above the code are free, so with root_bits 9 a 3-bit code fills every 8th slot,
      // 64 in all.
      for (std::size_t at = code; at < root_size; at += std::size_t{1} << length) table_[at] = entry;
    } else {
      std::uint32_t link = table_[code & root_mask_];
      std::size_t start = value_of(link);
      std::size_t width = tag_of(link) & 0x3F;
      // A subtable is as wide as its longest code, so a shorter code in it repeats every 1 <<
      // (length - root_bits) slots.
      for (std::size_t at = code >> root_bits; at < (std::size_t{1} << width);
           at += std::size_t{1} << (length - root_bits))
        table_[start + at] = entry;
    }
  }
  return true;
}

}  // namespace zip
