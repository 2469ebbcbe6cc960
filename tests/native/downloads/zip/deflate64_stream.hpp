#pragma once

#include <cstdint>
#include <string>

namespace ziptest {

// Builds Deflate64 streams by hand from fixed-code blocks and stored blocks, keeping the bytes they
// must decode to, so single codes (length code 285, distance codes 30 and 31) can be aimed at.
class Deflate64Stream {
 public:
  void begin_fixed_block(bool last);
  void end_block();  // the end-of-block code of a fixed block
  void literal(std::uint8_t byte);
  // Uses code 285 (3 + 16 extra bits) when `long_code` or when the length needs it. A distance
  // past the start of the output is written as asked, for streams that must be refused.
  void match(std::size_t length, std::size_t distance, bool long_code = false);
  void stored_block(const std::string& bytes, bool last);

  std::string finish();  // the stream, padded to a whole byte
  const std::string& expected() const { return expected_; }

 private:
  void bits(std::uint32_t value, unsigned count);
  void huffman(std::uint32_t code, unsigned length);  // most significant bit first
  void literal_length_symbol(unsigned symbol);

  std::string out_;
  std::uint64_t buffer_ = 0;
  unsigned count_ = 0;
  std::string expected_;
};

}  // namespace ziptest
