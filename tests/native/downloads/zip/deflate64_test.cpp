#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "read_all.hpp"
#include "zip_writer.hpp"
#include "deflate64_stream.hpp"

namespace {

using namespace ziptest;

// Our reading and unzip's must both give what the stream was built to hold.
void expect_both_decode(Deflate64Stream& stream) {
  std::string data = stream.finish();
  const std::string& expected = stream.expected();
  ZipWriter writer;
  writer.add(RawEntry{"out.bin", 9, 0, data, crc32_of(expected), expected.size()});
  TempDir dir;
  write_file(dir.path() / "hand.zip", writer.finish());

  auto read = read_all_file(dir / "hand.zip");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value()[0].error, "");
  EXPECT_TRUE(read.value()[0].content == expected) << "ours differs";

  ASSERT_EQ(run("unzip -p '" + (dir / "hand.zip") + "' out.bin > '" + (dir / "unzip.bin") + "'"), 0);
  EXPECT_TRUE(read_file(dir.path() / "unzip.bin") == expected) << "unzip differs";
}

void noise(Deflate64Stream& stream, std::size_t count, std::uint32_t seed) {
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245 + 12345;
    stream.literal(static_cast<std::uint8_t>(seed >> 16));
  }
}

TEST(Deflate64, long_length_code_and_far_distance_codes) {
  Deflate64Stream stream;
  stream.begin_fixed_block(false);
  noise(stream, 70000, 1);
  stream.match(65538, 65536);      // code 285 with all 16 extra bits set, distance code 31 at its top
  stream.match(1000, 32769);       // distance code 30 at its base
  stream.match(300, 49152);        // distance code 30 at its top
  stream.match(259, 49153);        // distance code 31 at its base, the shortest length 285 must carry
  stream.match(3, 65536, true);    // code 285 with no extra value
  stream.match(258, 40000);        // code 284 at its top, which plain Deflate spells 285
  stream.match(258, 12345, true);  // the same length through code 285
  stream.match(5000, 1);           // a run
  stream.match(777, 3);            // an overlapping pattern
  stream.end_block();
  stream.stored_block(std::string(5000, 'S'), false);
  stream.begin_fixed_block(true);
  stream.match(65538, 65536);  // reaches back across the stored block
  noise(stream, 10, 2);
  stream.end_block();
  expect_both_decode(stream);
}

TEST(Deflate64, many_long_matches_cross_the_window_slide) {
  Deflate64Stream stream;
  stream.begin_fixed_block(true);
  noise(stream, 65536, 3);
  for (int i = 0; i < 40; ++i) {
    stream.match(60000 + static_cast<std::size_t>(i) * 100, 65536 - static_cast<std::size_t>(i) * 997);
    noise(stream, 50, static_cast<std::uint32_t>(i));
  }
  stream.end_block();
  expect_both_decode(stream);
}

TEST(Deflate64, damaged_streams_are_refused) {
  Deflate64Stream cut;
  cut.begin_fixed_block(true);
  noise(cut, 10, 1);
  Deflate64Stream too_far;
  too_far.begin_fixed_block(true);
  noise(too_far, 10, 1);
  too_far.match(3, 11);
  too_far.end_block();
  struct Case {
    const char* label;
    std::string data;
    std::string error;
  };
  const Case cases[] = {
      {"block type 3", std::string("\x07", 1), "invalid block type"},
      {"stored lengths disagree", std::string("\x01\x05\x00\x05\x00", 5), "invalid stored block lengths"},
      {"cut inside a fixed block", cut.finish(), "unexpected end of compressed data"},
      {"nothing at all", std::string(), "unexpected end of compressed data"},
      {"distance before the start", too_far.finish(), "invalid distance too far back"},
  };
  for (const Case& c : cases) {
    ZipWriter writer;
    writer.add(RawEntry{"x", 9, 0, c.data, 0, 13});
    auto read = read_all_bytes(writer.finish());
    ASSERT_TRUE(read) << c.label;
    EXPECT_EQ(read.value()[0].error, c.error) << c.label;
  }
}

}  // namespace
