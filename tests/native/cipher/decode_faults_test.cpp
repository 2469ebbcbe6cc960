/*
 * Checks the fault texts for refused input. For base64, the text names the first length, symbol,
 * padding or last-symbol fault. For UTF-8, it names the byte index where the first bad sequence
 * starts. Each case is also confirmed as rejected by the support decoder, so every message is
 * tested on input that really fails.
 */
#include "cipher/decode_faults.hpp"

#include <gtest/gtest.h>

#include "support/base64.hpp"
#include "support/utf8.hpp"

namespace {

TEST(DecodeFaults, names_the_first_base64_fault_of_every_refused_text) {
  struct Case {
    std::string text, fault;
  };
  // Symbol faults give the byte's value in decimal and its offset: the space at offset 2 is 32,
  // and the line feed at offset 4 is 10.
  for (const Case& c : std::initializer_list<Case>{
           {"Zm8", "Invalid input length."},
           {"Zm8==", "Invalid input length."},
           {"Zm9vYmFy=", "Invalid input length."},
           {"Zm 8=", "Invalid symbol 32, offset 2."},
           {"Zm8=\n", "Invalid symbol 10, offset 4."},
           {"-_8=", "Invalid symbol 45, offset 0."},
           {"Zm9v\xe4", "Invalid symbol 228, offset 4."},
           {"Z===", "Invalid padding"},
           {"Zg=a", "Invalid padding"},
           {"Zm8=Zm8=", "Invalid padding"},
           {"Zh==", "Invalid last symbol 104, offset 1."},
           {"Zm9=", "Invalid last symbol 57, offset 2."},
       }) {
    EXPECT_FALSE(support::base64_decode(c.text).has_value()) << c.text;
    EXPECT_EQ(cipher::describe_base64_fault(c.text), c.fault) << c.text;
  }
}

TEST(DecodeFaults, names_the_index_of_the_first_invalid_utf8_sequence) {
  struct Case {
    std::string bytes;
    std::size_t index;
  };
  // Indexes count bytes from where the bad sequence begins: "中" takes 3 bytes, so the pair after
  // it starts at 3. The emoji's 4 bytes plus "x" put the bad lead byte at 5.
  for (const Case& c : std::initializer_list<Case>{
           {"\xff", 0},
           {"ab\x80", 2},
           {"中\xc0\x80", 3},
           {"a\xe4\xb8", 1},
           {"\xed\xa0\x80", 0},
           {"😀x\xf5\x80\x80\x80", 5},
       }) {
    EXPECT_FALSE(support::is_valid_utf8(c.bytes));
    EXPECT_EQ(cipher::describe_utf8_fault(c.bytes), "invalid utf-8 sequence from index " + std::to_string(c.index));
  }
}

}  // namespace
