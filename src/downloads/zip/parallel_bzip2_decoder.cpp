/*
 * Decodes a bzip2 stream by cutting it at block markers and decoding the blocks in parallel. Bytes
 * from CompressedInput gather in held_, scanner_ finds markers in each new piece, cut_blocks turns
 * each pair of markers into a task on the shared blocking pool, up to in_flight_ at a time, and
 * next waits for the oldest piece so output stays in order. Block CRCs are folded together and
 * checked against the stream's trailer. Any failure rewinds the input and a serial Bzip2Decoder
 * takes over, skipping the output already handed out.
 */
#include "downloads/zip/parallel_bzip2_decoder.hpp"

#include <algorithm>
#include <thread>

#include "support/blocking_pool.hpp"

namespace zip {
namespace {

// "BZh" and a level digit take 4 bytes, so the first block marker must sit at bit 32.
constexpr std::uint64_t kHeaderBits = 32;
constexpr std::uint64_t kMarkerBits = 48;

// The stream CRC combines block CRCs by rotating one bit left, then xoring the next block's CRC.
std::uint32_t rotate_left(std::uint32_t value) { return (value << 1) | (value >> 31); }

}  // namespace

ParallelBzip2Decoder::ParallelBzip2Decoder(CompressedInput& input)
    : input_(input), in_flight_(std::max(2u, std::thread::hardware_concurrency())) {}

bool ParallelBzip2Decoder::pull_input(support::Result<bool>& failure) {
  auto bytes = input_.available();
  if (!bytes) {
    failure = support::Result<bool>::fail(bytes.error());
    return false;
  }
  // No more bytes marks the end of input; the caller decides what that means.
  if (bytes.value().empty()) {
    input_ended_ = true;
    return false;
  }
  std::size_t scanned_from = held_.size();
  held_.insert(held_.end(), bytes.value().begin(), bytes.value().end());
  input_.consume(bytes.value().size());
  // level_ is 0 while unknown, -1 when the header is not bzip2's, otherwise the level digit.
  if (level_ == 0 && held_.size() >= 4)
    level_ = held_[0] == 'B' && held_[1] == 'Z' && held_[2] == 'h' && held_[3] >= '1' && held_[3] <= '9'
                 ? static_cast<char>(held_[3])
                 : -1;
  // Once the end marker is known, later bytes hold only the stream CRC and need no scan.
  if (!end_bit_) scanner_.scan(std::span(held_).subspan(scanned_from), markers_);
  return true;
}

void ParallelBzip2Decoder::start_block(std::uint64_t end_bit) {
  const std::uint64_t begin = *block_begin_;
  // held_from_ is the stream byte of held_[0], so a bit position minus held_from_ * 8 indexes
  // held_.
  const std::size_t first = static_cast<std::size_t>(begin / 8 - held_from_);
  // Rounding up keeps the end's partial byte.
  const std::size_t last = static_cast<std::size_t>((end_bit + 7) / 8 - held_from_);
  Bzip2Block block;
  block.bytes.assign(held_.begin() + static_cast<std::ptrdiff_t>(first),
                     held_.begin() + static_cast<std::ptrdiff_t>(last));
  block.first_bit = static_cast<unsigned>(begin % 8);
  block.bit_count = end_bit - begin;
  block.level = level_;
  // A cut too short to hold a CRC is no block; the decoder will say so.
  block.crc = block.bit_count >= kMarkerBits + 32 ? read_bits(block.bytes, block.first_bit + kMarkerBits, 32) : 0;
  const std::uint32_t crc = block.crc;
  std::packaged_task<support::Result<std::vector<std::uint8_t>>()> decode(
      [block = std::move(block)] { return decode_bzip2_block(block); });
  pieces_.push_back({decode.get_future(), crc});
  // The future is queued before the task runs, so pieces_ keeps stream order whatever order the
  // pool finishes in.
  support::BlockingPool::shared().run(std::packaged_task<void()>([decode = std::move(decode)]() mutable { decode(); }));
  // Only the bytes from the next block's first on are still needed; they move to the front only once
  // the bytes before them outweigh them, so most blocks move nothing.
  const std::size_t keep_from = static_cast<std::size_t>(end_bit / 8 - held_from_);
  // With 1000 held bytes, keeping from 600 erases 600; keeping from 300 moves nothing.
  if (keep_from * 2 >= held_.size()) {
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(keep_from));
    held_from_ = end_bit / 8;
  }
}

support::Result<bool> ParallelBzip2Decoder::cut_blocks() {
  using Cut = support::Result<bool>;
  Cut failure = Cut::ok(false);
  for (;;) {
    std::size_t used = 0;
    for (; used < markers_.size() && !end_bit_ && pieces_.size() < in_flight_; ++used) {
      const Bzip2Marker marker = markers_[used];
      // A first marker anywhere but bit 32 gives false, which sends next to the serial decoder.
      if (!block_begin_ && marker.bit != kHeaderBits) return Cut::ok(false);
      // Each marker ends the block the previous one began.
      if (block_begin_) start_block(marker.bit);
      if (marker.end_of_stream)
        end_bit_ = marker.bit;
      else
        block_begin_ = marker.bit;
    }
    markers_.erase(markers_.begin(), markers_.begin() + static_cast<std::ptrdiff_t>(used));
    // True means work is queued or the stream's end is known.
    if (end_bit_ || pieces_.size() >= in_flight_) return Cut::ok(true);
    if (level_ < 0) return Cut::ok(false);
    // Input that ends before the end marker returns false and a read error returns that error;
    // next falls back to the serial decoder on either.
    if (!pull_input(failure)) return failure;
  }
}

support::Result<std::span<const std::uint8_t>> ParallelBzip2Decoder::next(std::span<std::uint8_t> scratch) {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  if (serial_) return serial_next(scratch);
  if (finished_) return Bytes::ok({});
  for (;;) {
    auto cut = cut_blocks();
    if (!cut || !cut.value()) break;
    if (pieces_.empty()) {
      // Every block is out: the stream's CRC follows its end marker.
      const std::uint64_t crc_bit = *end_bit_ + kMarkerBits;
      support::Result<bool> failure = support::Result<bool>::ok(true);
      // Reads more until the 32-bit CRC after the end marker is held.
      while ((crc_bit + 32 + 7) / 8 > held_from_ + held_.size())
        if (!pull_input(failure)) break;
      if ((crc_bit + 32 + 7) / 8 > held_from_ + held_.size()) break;
      // A mismatch falls through to the serial decoder.
      if (read_bits(held_, crc_bit - held_from_ * 8, 32) != combined_crc_) break;
      finished_ = true;
      return Bytes::ok({});
    }
    Piece piece = std::move(pieces_.front());
    pieces_.pop_front();
    // get waits until the pool has decoded this block.
    auto output = piece.output.get();
    if (!output) break;
    combined_crc_ = rotate_left(combined_crc_) ^ piece.crc;
    current_ = std::move(output).value();
    handed_out_ += current_.size();
    // A block that decoded to nothing moves on to the next piece.
    if (!current_.empty()) return Bytes::ok(std::span<const std::uint8_t>(current_));
  }
  // Decode again from the first byte: the serial decoder's verdict stands, and the blocks it confirms
  // need not be written twice.
  pieces_.clear();
  // Assigning an empty vector frees the held bytes, not just clears them.
  held_ = {};
  current_ = {};
  input_.rewind();
  serial_ = std::make_unique<Bzip2Decoder>(input_);
  // What the parallel path already handed out is skipped so no byte is given twice.
  to_skip_ = handed_out_;
  return serial_next(scratch);
}

support::Result<std::span<const std::uint8_t>> ParallelBzip2Decoder::serial_next(std::span<std::uint8_t> scratch) {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  while (to_skip_ > 0) {
    // Skips through scratch: 100000 bytes to skip with 64 KiB of scratch take two reads.
    auto skipped =
        serial_->read(scratch.first(static_cast<std::size_t>(std::min<std::uint64_t>(to_skip_, scratch.size()))));
    if (!skipped) return Bytes::fail(skipped.error());
    // A serial stream ending before the skip is done gives an empty span.
    if (skipped.value() == 0) return Bytes::ok({});
    to_skip_ -= skipped.value();
  }
  return serial_->next(scratch);
}

}  // namespace zip
