/*
 * Checks channel::normalize_request_data against a table. Absent or empty input gives no value,
 * and every other case comes out ending in exactly one line feed. Single quotes become double
 * quotes only when the text is not already valid JSON.
 */
#include "channel/request_data.hpp"

#include <gtest/gtest.h>

namespace {

TEST(NormalizeRequestData, makes_one_line_and_touches_quotes_only_outside_json) {
  struct Case {
    std::optional<std::string> in;
    std::optional<std::string> out;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"abc", "abc\n"},
      {"abc\n", "abc\n"},
      {"b", "b\n"},
      {R"(b{"a":1})", "{\"a\":1}\n"},
      {R"(bb{"a":1})", "bb{\"a\":1}\n"},
      {"{'command':'PING'}", "{\"command\":\"PING\"}\n"},
      {"it's", "it\"s\n"},
      // Valid JSON goes out as it is: an apostrophe in a memo stays an apostrophe.
      {R"({"command":"TRADE_MEMO_UPDATE","data":{"memo":"buyer's note"}})",
       "{\"command\":\"TRADE_MEMO_UPDATE\",\"data\":{\"memo\":\"buyer's note\"}}\n"},
      {R"(b{"memo":"it's"})", "{\"memo\":\"it's\"}\n"},
      {"\"it's\"", "\"it's\"\n"},
  };
  // The input, or <absent>, labels a failing case.
  for (const auto& c : cases) EXPECT_EQ(channel::normalize_request_data(c.in), c.out) << c.in.value_or("<absent>");
}

}  // namespace
