#include "support/base64.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Base64, round_trips_every_tail_length) {
  for (const std::string& bytes : std::initializer_list<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar",
                                                                     std::string("\0\xff\x10", 3)}) {
    auto decoded = support::base64_decode(support::base64_encode(bytes));
    ASSERT_TRUE(decoded.has_value()) << bytes;
    EXPECT_EQ(*decoded, bytes);
  }
  EXPECT_EQ(support::base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(support::base64_encode("fo"), "Zm8=");
}

TEST(Base64, refuses_every_non_canonical_form) {
  for (const char* text : {"Zm8", "Zm8==", "Zm9=", "Zg=a", "Z===", "Zm 8=", "Zm8=\n", "-_8=", "Zh==", "Zm9vYmFy="}) {
    EXPECT_FALSE(support::base64_decode(text).has_value()) << text;
  }
}

}  // namespace
