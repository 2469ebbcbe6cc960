#pragma once

#include <string>

#include "downloads/zip/cached_buffer.hpp"
#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"
#include "downloads/zip/huffman_table.hpp"

namespace zip {

// Method 9, Deflate64: Deflate with a 64 KiB window, length code 285 meaning 3 plus 16 extra bits,
// and the distance codes 30 and 31. No packaged library decodes it, so this is our own inflater.
class Deflate64Decoder : public Decoder {
 public:
  explicit Deflate64Decoder(CompressedInput& input);

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  enum class State { BlockHeader, Stored, Huffman, Done };

  // Output is decoded into window_ behind 64 KiB of history, then handed out from there.
  static constexpr std::size_t kHistory = 65536;
  static constexpr std::size_t kLimit = kHistory + 256 * 1024;  // decoding pauses once past this
  static constexpr std::size_t kMaxMatch = 65538;
  static constexpr std::size_t kCopySlack = 8;  // match copies move 8 bytes at a time

  support::Result<bool> decode();
  support::Result<bool> read_block_header();
  support::Result<bool> read_dynamic_tables();
  support::Result<bool> copy_stored();
  support::Result<bool> decode_symbols();  // true once the block's end code is met
  void end_block() { state_ = last_block_ ? State::Done : State::BlockHeader; }

  bool refill_slow();  // at least 56 bits, zero-padded past the end of the input
  support::Result<unsigned> take(unsigned count);
  bool overrun() const { return count_ < padding_; }

  CompressedInput& input_;
  const std::uint8_t* span_start_ = nullptr;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  unsigned padding_ = 0;  // zero bits added past the end of the input, at the top of bits_
  std::string read_error_;

  State state_ = State::BlockHeader;
  bool last_block_ = false;
  bool fixed_tables_ = false;  // the tables hold the fixed codes
  std::size_t stored_left_ = 0;
  HuffmanTable literals_;
  HuffmanTable distances_;
  HuffmanTable code_lengths_;

  CachedBuffer window_;
  std::size_t pos_ = 0;   // where decoding writes next
  std::size_t read_ = 0;  // what has been handed out
};

}  // namespace zip
