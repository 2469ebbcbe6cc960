/*
 * Checks JsonValueTracker, which is fed a reply in pieces and reports where its first top-level
 * object or array ends, and checks only_json_space. Each case runs through track twice: once cut
 * as written and once one byte per piece. An end or shape that depends on where the bytes were cut
 * therefore shows up as a mismatch. Ends are byte offsets into the whole reply.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "channel/json_value_tracker.hpp"

namespace {

using channel::JsonValueTracker;
using Shape = JsonValueTracker::Shape;

// What the tracker settled on after every piece was fed; end stays empty when no value completed.
struct Seen {
  Shape shape;
  std::optional<std::size_t> end;  // offset just past the value in the whole reply
};

Seen track(const std::vector<std::string>& pieces) {
  JsonValueTracker tracker;
  std::size_t before = 0;
  std::optional<std::size_t> end;
  for (const auto& piece : pieces) {
    if (auto taken = tracker.feed(piece)) {
      // A value may end only once, so every feed after the completing one must return nothing.
      EXPECT_FALSE(end) << "the value ended twice";
      end = before + *taken;
    }
    before += piece.size();
  }
  EXPECT_EQ(tracker.complete(), end.has_value());
  return {tracker.shape(), end};
}

TEST(JsonValueTracker, finds_the_end_of_the_value_however_its_bytes_are_cut) {
  struct Case {
    std::vector<std::string> pieces;
    Shape shape;
    std::optional<std::size_t> end;
  };
  // Ends count bytes: " \r\n\t[1,2]\n" ends at 4 + 5 = 9, and each of the four CJK characters in
  // the "m" case takes three bytes in UTF-8, giving 6 + 12 + 2 = 20. Shape stays Undecided while
  // only white space has arrived, and becomes Other once the first other byte is neither { nor [.
  const Case cases[] = {
      {{"{}"}, Shape::Json, 2},
      {{" \r\n\t[1,2]\n"}, Shape::Json, 9},
      {{"{\"data\":{\"success\":true}}\n"}, Shape::Json, 25},
      {{"{\"a\":\"}]\"}"}, Shape::Json, 10},                         // brackets inside a string
      {{R"({"a":"\"}"})"}, Shape::Json, 11},                         // an escaped quote
      {{R"({"a":"\\"})"}, Shape::Json, 10},                          // an escaped backslash, then the real quote
      {{R"({"a":"x\)", R"("}"})"}, Shape::Json, 12},                 // an escape cut between two pieces
      {{"[{\"a\":[1,{\"b\":2}]},3]{\"next\":1}"}, Shape::Json, 21},  // the next value is not this one's
      {{"{\"m\":\"订单成功\"}"}, Shape::Json, 20},
      {{"{", "", "}"}, Shape::Json, 2},
      {{"[]", "[]"}, Shape::Json, 2},  // once complete, nothing more is taken
      {{"   ", "\n", "[", "]"}, Shape::Json, 6},
      {{"{\"a\":1"}, Shape::Json, std::nullopt},
      {{"{\"a\":\"}"}, Shape::Json, std::nullopt},  // still inside the string
      {{"\n\n"}, Shape::Undecided, std::nullopt},
      {{"hello {}"}, Shape::Other, std::nullopt},
      {{"  \"text\""}, Shape::Other, std::nullopt},  // a top-level string does not count
      {{"", "42"}, Shape::Other, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string whole;
    for (const auto& piece : c.pieces) whole += piece;
    const Seen as_given = track(c.pieces);
    EXPECT_EQ(as_given.shape, c.shape) << whole;
    EXPECT_EQ(as_given.end, c.end) << whole;
    std::vector<std::string> bytes;
    // One byte per piece also cuts every escape and every multi-byte character across separate
    // feeds.
    for (char byte : whole) bytes.emplace_back(1, byte);
    const Seen one_by_one = track(bytes);
    EXPECT_EQ(one_by_one.shape, c.shape) << whole << " byte by byte";
    EXPECT_EQ(one_by_one.end, c.end) << whole << " byte by byte";
  }
}

// Space, tab, carriage return, line feed and the empty string pass; vertical tab, form feed and
// NUL do not. NUL is built with std::string(1, '\0') because a "\0" literal would give an empty
// string, and a failure prints the first byte as a number.
TEST(JsonSpace, is_exactly_the_four_bytes_json_allows) {
  EXPECT_TRUE(channel::only_json_space(" \t\r\n"));
  EXPECT_TRUE(channel::only_json_space(""));
  for (const std::string& other : std::vector<std::string>{"\v", "\f", "x", std::string(1, '\0'), "\xC2\xA0"})
    EXPECT_FALSE(channel::only_json_space(other)) << static_cast<int>(other[0]);
}

}  // namespace
