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

}  // namespace
