#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/result.hpp"

namespace zip {

// One block of a bzip2 stream, cut out at its markers.
struct Bzip2Block {
  std::vector<std::uint8_t> bytes;  // the bytes that hold the block's bits
  unsigned first_bit = 0;           // where in bytes[0] the block marker begins
  std::uint64_t bit_count = 0;      // from the block marker up to the next marker
  char level = '9';                 // the stream's block-size digit
  std::uint32_t crc = 0;            // the block's CRC as its header states it
};

// Decodes the block as a stream of its own (the stream's header, the block, an end marker whose
// combined CRC is the block's), so libbz2 checks the block's size limit and CRC as it would inside
// the whole stream.
support::Result<std::vector<std::uint8_t>> decode_bzip2_block(const Bzip2Block& block);

}  // namespace zip
