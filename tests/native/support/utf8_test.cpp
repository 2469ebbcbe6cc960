#include "support/utf8.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, accepts_well_formed_and_refuses_malformed) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"订单 ✅ 😀", true},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE4\xB8", false},          // cut short
      {"\x80", false},              // stray continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(support::is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

// Runs of ASCII are skipped a word at a time: what follows a run is still checked wherever it falls.
TEST(Utf8, checks_what_follows_ascii_at_every_offset) {
  for (std::size_t at = 0; at < 20; ++at) {
    const std::string before(at, 'a'), after(at % 9, 'z');
    EXPECT_TRUE(support::is_valid_utf8(before + "订" + after)) << at;
    EXPECT_FALSE(support::is_valid_utf8(before + "\x80" + after)) << at;
    EXPECT_FALSE(support::is_valid_utf8(before + "\xE8\xAE" + after)) << at;
    EXPECT_FALSE(support::is_valid_utf8(before + "\xE8\xAE")) << at;
  }
}

}  // namespace
