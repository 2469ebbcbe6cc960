/*
 * Writes Deflate64 bit by bit. bits packs values least significant bit first into a 64-bit buffer
 * and moves whole bytes to out_. huffman feeds codes through bits most significant bit first, and
 * literal_length_symbol maps a symbol to its fixed-table code. Each literal, match or stored block
 * also appends the bytes it must decode to onto expected_, and finish pads the last byte with zero
 * bits.
 */
#include "deflate64_stream.hpp"

#include <stdexcept>

namespace ziptest {

void Deflate64Stream::bits(std::uint32_t value, unsigned count) {
  buffer_ |= static_cast<std::uint64_t>(value) << count_;
  count_ += count;
  while (count_ >= 8) {
    out_.push_back(static_cast<char>(buffer_ & 0xFF));
    buffer_ >>= 8;
    count_ -= 8;
  }
}

void Deflate64Stream::huffman(std::uint32_t code, unsigned length) {
  for (unsigned i = length; i-- > 0;) bits((code >> i) & 1, 1);
}

// Fixed code table: symbol 65 becomes the 8-bit code 0x71, symbol 200 the 9-bit 0x1C8,
// end-of-block 256 seven zero bits, and 285 the 8-bit 0xC5.
void Deflate64Stream::literal_length_symbol(unsigned symbol) {
  if (symbol < 144)
    huffman(0x30 + symbol, 8);
  else if (symbol < 256)
    huffman(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    huffman(symbol - 256, 7);
  else
    huffman(0xC0 + symbol - 280, 8);
}

void Deflate64Stream::begin_fixed_block(bool last) {
  bits(last ? 1 : 0, 1);
  // Block type 1 in two bits, right after the last-block flag.
  bits(1, 2);
}

void Deflate64Stream::end_block() { literal_length_symbol(256); }

void Deflate64Stream::literal(std::uint8_t byte) {
  literal_length_symbol(byte);
  expected_.push_back(static_cast<char>(byte));
}

void Deflate64Stream::match(std::size_t length, std::size_t distance, bool long_code) {
  static const unsigned base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 13,  15,  17,  19,  23,
                                  27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227};
  static const unsigned extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
  if (length < 3 || length > 65538 || distance < 1 || distance > 65536)
    throw std::invalid_argument("match out of range");
  if (long_code || length > 258) {
    literal_length_symbol(285);
    bits(static_cast<std::uint32_t>(length - 3), 16);
  } else {
    // Walks down from the top length code to the first base not above the length. For example, 258
    // gives code 27, base 227, and 31 in its 5 extra bits.
    unsigned code = 27;
    while (base[code] > length) --code;
    literal_length_symbol(257 + code);
    bits(static_cast<std::uint32_t>(length - base[code]), extra[code]);
  }
  unsigned code = 0;
  std::size_t code_base = 1;
  // Distance code c carries c/2 − 1 extra bits from code 4 on and none before it, and each base
  // follows the previous code's range. Distance 5 is code 4 with extra value 0; 65536 is code 31
  // with all 14 extra bits set.
  for (unsigned c = 0; c < 32; ++c) {
    unsigned e = c < 4 ? 0 : c / 2 - 1;
    if (distance < code_base + (std::size_t{1} << e)) {
      code = c;
      break;
    }
    code_base += std::size_t{1} << e;
  }
  huffman(code, 5);
  unsigned e = code < 4 ? 0 : code / 2 - 1;
  bits(static_cast<std::uint32_t>(distance - code_base), e);
  if (distance > expected_.size()) return;  // a deliberately bad stream: nothing it could decode to
  // Copies one byte at a time so that a distance shorter than the length repeats bytes just
  // written. Distance 1, for example, turns one byte into a run.
  for (std::size_t i = 0; i < length; ++i) expected_.push_back(expected_[expected_.size() - distance]);
}

void Deflate64Stream::stored_block(const std::string& bytes, bool last) {
  bits(last ? 1 : 0, 1);
  bits(0, 2);
  // Stored blocks start on a byte boundary, so pending bits are padded before the length and its
  // one's complement.
  if (count_ > 0) bits(0, 8 - count_);
  bits(static_cast<std::uint32_t>(bytes.size()), 16);
  bits(static_cast<std::uint32_t>(~bytes.size() & 0xFFFF), 16);
  out_ += bytes;
  expected_ += bytes;
}

std::string Deflate64Stream::finish() {
  if (count_ > 0) bits(0, 8 - count_);
  return out_;
}

}  // namespace ziptest
