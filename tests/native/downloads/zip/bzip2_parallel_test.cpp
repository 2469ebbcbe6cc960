/*
 * Checks the parallel bzip2 decoder against the serial one on a multi-block stream held in memory.
 * decode drives either decoder chunk by chunk until an empty chunk or an error, keeping whatever
 * came out before the error. block_markers finds each block marker by sliding a 48-bit window one
 * bit at a time, so damage can be aimed at exact blocks. The stream and its content are built once
 * and shared by all tests. The last test reads small bzip2 and LZMA entries both together in one
 * archive and each alone, and requires equal content and verdicts.
 */
#include <gtest/gtest.h>

#include <set>

#include "downloads/zip/bzip2_decoder.hpp"
#include "downloads/zip/memory_source.hpp"
#include "downloads/zip/parallel_bzip2_decoder.hpp"
#include "read_all.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;

struct Decoded {
  std::string bytes;
  std::string error;
};

// Reads the whole string as one compressed range. An empty chunk ends the loop, and an error
// returns the bytes decoded so far, so a caller can check that nothing wrong came out before the
// failure.
template <class D>
Decoded decode(const std::string& stream) {
  zip::MemorySource source(std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()));
  zip::CompressedInput input(source, 0, stream.size());
  D decoder(input);
  std::vector<std::uint8_t> scratch(64 * 1024);
  Decoded decoded;
  for (;;) {
    auto chunk = decoder.next(scratch);
    if (!chunk) {
      decoded.error = chunk.error();
      return decoded;
    }
    if (chunk.value().empty()) return decoded;
    decoded.bytes.append(reinterpret_cast<const char*>(chunk.value().data()), chunk.value().size());
  }
}

// Bit positions of the block markers, found the slow way.
std::vector<std::uint64_t> block_markers(const std::string& stream) {
  std::vector<std::uint64_t> found;
  // Bits are numbered from the most significant bit of each byte: bit 10 is mask 0x20 of byte 1.
  auto bit = [&](std::uint64_t at) { return (static_cast<std::uint8_t>(stream[at / 8]) >> (7 - at % 8)) & 1; };
  // Starts at bit 32 to skip the four header bytes, and stops where fewer than 48 bits remain.
  for (std::uint64_t at = 32; at + 48 <= stream.size() * 8; ++at) {
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < 48; ++i) value = (value << 1) | bit(at + i);
    if (value == 0x314159265359) found.push_back(at);
  }
  return found;
}

// Some thirty blocks of 100,000 bytes: enough for their markers to fall on every bit offset.
const std::string& content() {
  // Built once on first use and shared by every test in this file, as is the compressed stream
  // below.
  static const std::string text = sample_content(4'000'000, 7);
  return text;
}
const std::string& stream() {
  static const std::string bytes = bzip2_entry("x", content(), 1).stored;
  return bytes;
}

void flip_bit(std::string& bytes, std::uint64_t bit) {
  // Uses the same bit numbering as block_markers, so an offset found there lands on the intended
  // bit.
  bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (0x80 >> (bit % 8)));
}

TEST(ParallelBzip2, blocks_at_every_bit_offset_come_out_byte_for_byte) {
  auto markers = block_markers(stream());
  std::set<std::uint64_t> offsets;
  // Keeps only each marker's position within its byte. All eight residues must appear, so blocks
  // starting at every alignment get decoded.
  for (auto at : markers) offsets.insert(at % 8);
  ASSERT_GT(markers.size(), 20u);
  ASSERT_EQ(offsets.size(), 8u);

  Decoded decoded = decode<zip::ParallelBzip2Decoder>(stream());
  EXPECT_EQ(decoded.error, "");
  EXPECT_TRUE(decoded.bytes == content()) << decoded.bytes.size() << " bytes";
}

TEST(ParallelBzip2, an_empty_stream_and_a_single_block_decode) {
  for (const std::string& text : {std::string(), std::string("one small block")}) {
    Decoded decoded = decode<zip::ParallelBzip2Decoder>(bzip2_entry("x", text).stored);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.bytes, text);
  }
}

// Every damage the serial decoder detects, the parallel one reports with the same words.
TEST(ParallelBzip2, detects_each_damage_the_serial_decoder_detects) {
  const auto markers = block_markers(stream());
  const std::uint64_t end_marker = (stream().size() - 10) * 8;  // close enough: inside the last block or its end
  struct Damage {
    const char* label;
    std::function<void(std::string&)> apply;
  };
  const std::vector<Damage> damages = {
      {"data inside block 5", [&](std::string& s) { flip_bit(s, markers[5] + 2000); }},
      {"CRC of block 3", [&](std::string& s) { flip_bit(s, markers[3] + 48 + 5); }},
      {"marker of block 7", [&](std::string& s) { flip_bit(s, markers[7] + 10); }},
      {"stream CRC", [&](std::string& s) { s[s.size() - 2] = static_cast<char>(s[s.size() - 2] ^ 0x10); }},
      {"level digit", [](std::string& s) { s[3] = '0'; }},
      {"cut inside block 20", [&](std::string& s) { s.resize(markers[20] / 8 + 500); }},
      {"cut right after a block marker", [&](std::string& s) { s.resize(markers[12] / 8 + 7); }},
      {"cut before the stream CRC", [&](std::string& s) { s.resize(s.size() - 3); }},
      {"last block's data", [&](std::string& s) { flip_bit(s, end_marker - 200); }},
  };
  for (const auto& damage : damages) {
    std::string damaged = stream();
    damage.apply(damaged);
    // The serial decoder must notice the damage, and the parallel one must fail with the same
    // text. Whatever the parallel decoder emitted before failing must be an undamaged prefix of
    // the content.
    Decoded serial = decode<zip::Bzip2Decoder>(damaged);
    Decoded parallel = decode<zip::ParallelBzip2Decoder>(damaged);
    ASSERT_NE(serial.error, "") << damage.label;
    EXPECT_EQ(parallel.error, serial.error) << damage.label;
    EXPECT_TRUE(content().starts_with(parallel.bytes)) << damage.label;
  }
}

TEST(ParallelBzip2, a_large_entry_reads_back_through_the_archive_with_its_crc) {
  ZipWriter writer;
  writer.add(bzip2_entry("big.bin", content(), 1));
  RawEntry wrong_crc = bzip2_entry("crc.bin", content(), 1);
  // This entry still decompresses whole; only the comparison with the recorded CRC should fail.
  wrong_crc.crc32 ^= 1;
  writer.add(wrong_crc);
  auto read = read_all_bytes(writer.finish());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value()[0].error, "");
  EXPECT_TRUE(read.value()[0].content == content());
  EXPECT_EQ(read.value()[1].error, "CRC-32 mismatch");
}

}  // namespace

namespace {

// Small entries are decoded ahead of the reader; each still ends with the verdict it gets when read
// alone (an archive of one entry decodes nothing ahead).
TEST(SmallEntriesDecodedAhead, each_keeps_its_content_and_its_verdict) {
  // Pairs a method label, used only in failure messages, with a builder for an entry of that
  // method.
  const std::vector<std::pair<std::string, RawEntry (*)(const std::string&, const std::string&)>> methods = {
      {"bzip2", [](const std::string& name, const std::string& text) { return bzip2_entry(name, text); }},
      {"lzma", [](const std::string& name, const std::string& text) { return lzma_entry(name, text, true); }},
  };
  for (const auto& [method, make] : methods) {
    ZipWriter writer;
    std::vector<EntryOutcome> alone;
    for (int i = 0; i < 40; ++i) {
      // Forty entries of distinct sizes from 20,000 up to 58,883 bytes (20,000 + 997 × 39).
      RawEntry entry = make("f" + std::to_string(i), sample_content(20'000 + 997 * i, 100 + i));
      // One entry in eight gets each kind of damage: remainder 3 flips a bit halfway through the
      // compressed bytes (size × 4 bits), 5 cuts off the last 20 compressed bytes, 6 spoils the
      // CRC and 7 declares a size one byte short. Remainders 0, 1, 2 and 4 stay intact.
      switch (i % 8) {
        case 3: flip_bit(entry.stored, entry.stored.size() * 4); break;
        case 5: entry.stored.resize(entry.stored.size() - 20); break;
        case 6: entry.crc32 ^= 0x100; break;
        case 7: entry.size -= 1; break;
      }
      writer.add(entry);
      ZipWriter single;
      single.add(entry);
      // The verdict each entry gets in an archive of its own is the reference the full archive
      // must match.
      alone.push_back(read_all_bytes(single.finish()).value()[0]);
      EXPECT_EQ(alone.back().error.empty(), i % 8 < 3 || i % 8 == 4) << method << " " << i;
    }
    auto read = read_all_bytes(writer.finish());
    ASSERT_TRUE(read) << method << ": " << read.error();
    // Entries come back in the order they were added, so index i compares the same entry both
    // ways.
    for (std::size_t i = 0; i < alone.size(); ++i) {
      EXPECT_EQ(read.value()[i].error, alone[i].error) << method << " " << i;
      EXPECT_TRUE(read.value()[i].content == alone[i].content) << method << " " << i;
    }
  }
}

}  // namespace
