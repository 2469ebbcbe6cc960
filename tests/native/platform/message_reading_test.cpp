/*
 * Tests read_message against hostile input: the depth bound, the size bound, huge and repeated
 * keys, and wrong shapes. Each case is either refused with its exact error text or read whole and
 * inspected by its check. A last test runs every stored fuzz corpus input through
 * fuzz_one_message, so a past finding stays a regression case.
 */
#include "platform/message_reading.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "message_fuzz_one_input.hpp"

namespace {

using nlohmann::ordered_json;

std::string nested(std::size_t levels) {
  // The outer object and args add two levels to the given arrays, so nested(n) is n + 2 levels
  // deep.
  return R"({"cmd":"greet","args":{"name":"x","d":)" + std::string(levels, '[') + std::string(levels, ']') + "}}";
}

std::string with_keys(std::size_t count) {
  std::string text = R"({"cmd":"greet","args":{"name":"x")";
  // with_keys(3) gives args {"name":"x","k0":0,"k1":1,"k2":2}.
  for (std::size_t i = 0; i < count; ++i) text += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}}";
}

const std::string kNotAMessage = "invalid message: expected the JSON text of {cmd, args}";

// Hostile and broken messages: each is refused with a clear text, or read whole.
TEST(MessageReading, hostile_messages_are_refused_or_read_whole) {
  struct Case {
    std::string label;
    std::string text;
    std::string error;  // empty: read
    // The default check does nothing, for cases whose reading is enough.
    std::function<void(const platform::Message&)> check = [](const platform::Message&) {};
  };
  const std::vector<Case> cases{
      {"100,000 levels deep", nested(100000), "invalid message: nested deeper than 256 levels"},
      {"one level past the bound", nested(platform::kMaxMessageDepth - 1),
       "invalid message: nested deeper than 256 levels"},
      {"at the bound", nested(platform::kMaxMessageDepth - 2), "",
       [](const platform::Message& m) { EXPECT_TRUE(m.args["d"].is_array()); }},
      {"deep but broken: the depth is named first", std::string(1000, '['),
       "invalid message: nested deeper than 256 levels"},
      {"200,000 keys keep their order", with_keys(200000), "",
       [](const platform::Message& m) {
         // The 200,000 added keys plus "name" make 200001; the last value is that of k199999.
         ASSERT_EQ(m.args.size(), 200001u);
         EXPECT_EQ(m.args.begin().key(), "name");
         EXPECT_EQ(std::next(m.args.begin()).key(), "k0");
         EXPECT_EQ(m.args.back(), 199999);
       }},
      {"a repeated key keeps its first place and its last value",
       R"({"cmd":"greet","args":{"name":"a","x":1,"name":"b"},"cmd":"open_file_in_directory"})", "",
       [](const platform::Message& m) {
         // The repeated "cmd" also takes its last value.
         EXPECT_EQ(m.cmd, "open_file_in_directory");
         EXPECT_EQ(m.args.dump(), R"({"name":"b","x":1})");
       }},
      {"larger than the size bound",
       R"({"cmd":"greet","args":{"name":")" + std::string(platform::kMaxMessageBytes, 'a') + R"("}})",
       "invalid message: larger than 64 MiB"},
      {"not JSON", "not json", kNotAMessage},
      {"trailing text", R"({"cmd":"greet"} x)", kNotAMessage},
      {"an array", "[]", kNotAMessage},
      {"no command", R"({"args":{}})", kNotAMessage},
      {"a command that is no text", R"({"cmd":5})", kNotAMessage},
      {"arguments that are no object", R"({"cmd":"greet","args":[1]})",
       "invalid message: args of greet must be an object"},
      {"null arguments read as none", R"({"cmd":"greet","args":null})", "",
       [](const platform::Message& m) { EXPECT_EQ(m.args, ordered_json::object()); }},
      {"every kind of value",
       R"({"cmd":"x","args":{"s":"é\u0000","i":-3,"u":18446744073709551615,"f":20.5,"b":true,"n":null,"a":[{},[]]}})",
       "",
       [](const platform::Message& m) {
         EXPECT_EQ(m.args,
                   ordered_json::parse(
                       R"({"s":"é\u0000","i":-3,"u":18446744073709551615,"f":20.5,"b":true,"n":null,"a":[{},[]]})"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto read = platform::read_message(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error();
      c.check(read.value());
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.error);
    }
  }
}

TEST(MessageReading, a_large_object_finds_its_repeated_keys) {
  std::string text = R"({"cmd":"c","args":{)";
  // 40 distinct keys k0 to k39, then repeats of k3 and k39: the size stays 40, and k3 keeps index
  // 3 but takes "last".
  for (int i = 0; i < 40; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k3":"last","k39":"end"}})";
  auto read = platform::read_message(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value().args.size(), 40u);
  EXPECT_EQ(read.value().args["k3"], "last");
  EXPECT_EQ(std::next(read.value().args.begin(), 3).key(), "k3");
  EXPECT_EQ(read.value().args.back(), "end");
}

// Every input the fuzzer was seeded with or found stays a regression case.
TEST(MessageReading, every_corpus_input_reads_as_the_library_reads_it) {
  std::size_t count = 0;
  // PLATFORM_TEST_SOURCE_DIR comes from the build; directory_iterator throws if the corpus folder
  // is missing.
  for (const auto& entry : std::filesystem::directory_iterator(PLATFORM_TEST_SOURCE_DIR "/message_corpus")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    SCOPED_TRACE(entry.path().filename().string());
    auto fault = platformtest::fuzz_one_message(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    EXPECT_EQ(fault, std::nullopt);
    ++count;
  }
  // A positive count shows the folder held inputs; with none, the loop would pass without checking
  // anything.
  EXPECT_GT(count, 0u);
}

}  // namespace
