/*
 * Rebuilds a lone bzip2 block into a complete stream and decompresses it with libbz2. as_stream
 * writes the header with the block's level, copies the block's bits to byte alignment through
 * BitWriter, and appends the end marker and the block's CRC. decode_bzip2_block feeds that stream
 * to libbz2, using this thread's cached allocator, and grows its output until the stream ends.
 */
#include "downloads/zip/bzip2_block.hpp"

#include <bzlib.h>

#include <string>

#include "downloads/zip/bzip2_errors.hpp"
#include "downloads/zip/cached_buffer.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {
namespace {

// Appends bits most significant first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void put(std::uint64_t value, unsigned count) {
    while (count > 0) {
      // Takes as many remaining bits as fit in the current byte: with 3 bits used and 10 to write,
      // 5 go now and the other 5 go into a new byte.
      unsigned take = std::min(count, 8u - used_);
      unsigned bits = static_cast<unsigned>((value >> (count - take)) & ((1u << take) - 1));
      // A fresh zero byte is opened whenever the last byte is full (used_ is 0); its unused low
      // bits stay zero as padding.
      if (used_ == 0) out_.push_back(0);
      out_.back() |= static_cast<std::uint8_t>(bits << (8 - used_ - take));
      used_ = (used_ + take) % 8;
      count -= take;
    }
  }

  // Whole bytes of `bytes` starting `shift` bits into its first byte; the writer must be byte aligned.
  void put_shifted(const std::uint8_t* bytes, std::size_t whole, unsigned shift) {
    std::size_t at = out_.size();
    out_.resize(at + whole);
    // Input that is already aligned is copied byte for byte.
    if (shift == 0) {
      std::copy(bytes, bytes + whole, out_.begin() + static_cast<std::ptrdiff_t>(at));
      return;
    }
    // Each output byte joins the low bits of one input byte with the high bits of the next: for
    // shift 3, bytes[i] << 3 puts its five low bits on top and bytes[i+1] >> 5 fills the three
    // below.
    for (std::size_t i = 0; i < whole; ++i)
      out_[at + i] = static_cast<std::uint8_t>((bytes[i] << shift) | (bytes[i + 1] >> (8 - shift)));
  }

 private:
  std::vector<std::uint8_t>& out_;
  unsigned used_ = 0;  // bits used in the last byte
};

std::vector<std::uint8_t> as_stream(const Bzip2Block& block) {
  std::vector<std::uint8_t> stream;
  stream.reserve(block.bit_count / 8 + 16);
  // The fourth header byte is the stream's block-size digit, for example '9'.
  stream.insert(stream.end(), {'B', 'Z', 'h', static_cast<std::uint8_t>(block.level)});
  BitWriter writer(stream);
  std::size_t whole = static_cast<std::size_t>(block.bit_count / 8);
  // After the four header bytes the writer is byte aligned, as put_shifted requires.
  writer.put_shifted(block.bytes.data(), whole, block.first_bit);
  // Up to seven trailing bits are read one at a time after the whole bytes.
  unsigned rest = static_cast<unsigned>(block.bit_count % 8);
  if (rest > 0) {
    std::uint64_t at = block.first_bit + whole * 8;
    unsigned value = 0;
    for (unsigned i = 0; i < rest; ++i, ++at) value = (value << 1) | ((block.bytes[at / 8] >> (7 - at % 8)) & 1);
    writer.put(value, rest);
  }
  // The end marker, followed by the block's CRC standing in for the stream's combined CRC.
  writer.put(0x177245385090, 48);
  writer.put(block.crc, 32);
  return stream;
}

}  // namespace

support::Result<std::vector<std::uint8_t>> decode_bzip2_block(const Bzip2Block& block) {
  using Output = support::Result<std::vector<std::uint8_t>>;
  std::vector<std::uint8_t> stream = as_stream(block);
  bz_stream bz{};
  bz.bzalloc = [](void*, int items, int size) {
    return cached_allocate(static_cast<std::size_t>(items) * static_cast<std::size_t>(size));
  };
  bz.bzfree = [](void*, void* memory) { cached_release(memory); };
  // The zeros select no verbosity and the normal rather than the low-memory algorithm.
  int status = BZ2_bzDecompressInit(&bz, 0, 0);
  if (status != BZ_OK) return Output::fail(describe_bzip2_status(status));
  // A block holds at most level x 100,000 bytes before its run-length step, which usually adds little.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(block.level - '0') * 100000 + 4096);
  bz.next_in = reinterpret_cast<char*>(stream.data());
  bz.avail_in = static_cast<unsigned>(stream.size());
  std::size_t produced = 0;
  for (;;) {
    // A full output buffer doubles before the next call, so libbz2 always has room to write.
    if (produced == out.size()) out.resize(out.size() * 2);
    bz.next_out = reinterpret_cast<char*>(out.data() + produced);
    bz.avail_out = static_cast<unsigned>(out.size() - produced);
    status = BZ2_bzDecompress(&bz);
    produced = out.size() - bz.avail_out;
    if (status == BZ_STREAM_END) break;
    // A return of OK with all input used and room left means the data ended before the end marker.
    if (status != BZ_OK || (bz.avail_in == 0 && bz.avail_out > 0)) {
      BZ2_bzDecompressEnd(&bz);
      return Output::fail(status != BZ_OK ? describe_bzip2_status(status) : kTruncatedData);
    }
  }
  BZ2_bzDecompressEnd(&bz);
  out.resize(produced);
  return Output::ok(std::move(out));
}

}  // namespace zip
