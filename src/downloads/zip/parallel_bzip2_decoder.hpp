#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "downloads/zip/bzip2_block.hpp"
#include "downloads/zip/bzip2_decoder.hpp"
#include "downloads/zip/bzip2_markers.hpp"
#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 12 for entries of several blocks: the blocks are cut out at their markers and decoded on the
// blocking pool, a few at a time, and handed out in order. Each block's CRC is checked as it is
// decoded, and the stream's combined CRC at its end. Whatever goes wrong on the way (damaged data, a
// marker that was only a pattern inside a block, a stream cut short) sends the entry through the
// serial decoder from its first byte, which gives the verdict and the bytes not yet handed out.
class ParallelBzip2Decoder : public ChunkDecoder {
 public:
  explicit ParallelBzip2Decoder(CompressedInput& input);

  support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t> scratch) override;

 private:
  struct Piece {
    std::future<support::Result<std::vector<std::uint8_t>>> output;
    std::uint32_t crc;
  };

  // Reads and cuts input until enough blocks are under way or the stream's end is known. False: the
  // stream cannot be cut (no header, a first block out of place, input that ends first).
  support::Result<bool> cut_blocks();
  bool pull_input(support::Result<bool>& failure);
  void start_block(std::uint64_t end_bit);
  support::Result<std::span<const std::uint8_t>> serial_next(std::span<std::uint8_t> scratch);

  CompressedInput& input_;
  std::size_t in_flight_;
  std::vector<std::uint8_t> held_;  // stream bytes from held_from_ on
  std::uint64_t held_from_ = 0;
  Bzip2MarkerScanner scanner_;
  std::vector<Bzip2Marker> markers_;
  char level_ = 0;
  std::optional<std::uint64_t> block_begin_;  // bit of the block being cut
  std::optional<std::uint64_t> end_bit_;      // bit of the end-of-stream marker
  bool input_ended_ = false;
  std::deque<Piece> pieces_;
  std::vector<std::uint8_t> current_;  // the block being handed out
  std::uint32_t combined_crc_ = 0;
  std::uint64_t handed_out_ = 0;
  bool finished_ = false;
  std::unique_ptr<Bzip2Decoder> serial_;
  std::uint64_t to_skip_ = 0;  // serial output already handed out by the blocks
};

}  // namespace zip
