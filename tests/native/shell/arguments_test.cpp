/*
 * Tests `read_arguments`, which checks an argument object against a command row's keys in row
 * order. On success it returns only the declared, non-injected keys, with missing or null optional
 * booleans replaced by their defaults. On failure it stops at the first bad key with "invalid args
 * `key` for command `name`: reason".
 */
#include "shell/arguments.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;
using support::KeyKind;

// One row with every kind of key the command table uses.
support::CommandRow every_kind() {
  // The row's fields are filled by position as name, kind, default and reader; only the record key
  // has a reader, and only the optional booleans use the default.
  return {
      .name = "sample",
      .mode = support::CommandMode::Task,
      .keys = {{"appHandle", KeyKind::InjectedApp},
               {"text", KeyKind::Text},
               {"x", KeyKind::Number},
               {"userinfo", KeyKind::Any},
               {"api", KeyKind::Record, false,
                [](const ordered_json& v) -> std::optional<std::string> {
                  // The reader's returned text becomes the reason in the refusal, as the "record
                  // that does not read" case shows.
                  if (v.is_object()) return std::nullopt;
                  return "expected struct Sample";
                }},
               {"overwrite", KeyKind::OptionalBool, false},
               {"createSubdir", KeyKind::OptionalBool, true},
               {"state", KeyKind::InjectedState}},
  };
}

// The smallest object that passes. A null `userinfo` is accepted because an Any key needs only to
// be present; the optional booleans and the injected keys are left out.
ordered_json valid() { return {{"text", "a"}, {"x", 10}, {"userinfo", nullptr}, {"api", ordered_json::object()}}; }

TEST(ReadArguments, accepts_and_defaults) {
  struct Case {
    const char* name;
    ordered_json args;
    ordered_json expected;
  };
  // Takes `args` by value, so each case changes its own copy and `valid()` stays the same for the
  // others.
  auto with = [](ordered_json args, const char* key, ordered_json value) {
    args[key] = std::move(value);
    return args;
  };
  // Fractional numbers pass unchanged, null optional booleans take their defaults, and forged
  // `state` or `appHandle` values, along with undeclared keys, never reach the output.
  const Case cases[] = {
      {"optional booleans absent take their defaults",
       valid(),
       {{"text", "a"},
        {"x", 10},
        {"userinfo", nullptr},
        {"api", ordered_json::object()},
        {"overwrite", false},
        {"createSubdir", true}}},
      {"null optional booleans take their defaults",
       with(with(valid(), "overwrite", nullptr), "createSubdir", nullptr),
       {{"text", "a"},
        {"x", 10},
        {"userinfo", nullptr},
        {"api", ordered_json::object()},
        {"overwrite", false},
        {"createSubdir", true}}},
      {"given booleans are kept",
       with(with(valid(), "overwrite", true), "createSubdir", false),
       {{"text", "a"},
        {"x", 10},
        {"userinfo", nullptr},
        {"api", ordered_json::object()},
        {"overwrite", true},
        {"createSubdir", false}}},
      {"numbers need not be integral",
       with(valid(), "x", 20.5),
       {{"text", "a"},
        {"x", 20.5},
        {"userinfo", nullptr},
        {"api", ordered_json::object()},
        {"overwrite", false},
        {"createSubdir", true}}},
      {"injected and extra keys are never read",
       with(with(with(valid(), "state", "forged"), "appHandle", 1), "extra", 2),
       {{"text", "a"},
        {"x", 10},
        {"userinfo", nullptr},
        {"api", ordered_json::object()},
        {"overwrite", false},
        {"createSubdir", true}}},
  };
  for (const auto& c : cases) {
    auto read = shell::read_arguments(every_kind(), c.args);
    ASSERT_TRUE(read.is_ok()) << c.name << ": " << read.error();
    // The reason is printed with the case name, so a failing case can be told apart from the
    // others.
    EXPECT_EQ(read.value(), c.expected) << c.name;
  }
}

// A missing key reads "missing required key", while a present key of the wrong type, null
// included, reads "invalid type: …, expected …". In the last case both `text` and `x` are bad, and
// `text` is reported because it comes first in the row.
TEST(ReadArguments, refuses_at_the_first_bad_key_naming_command_and_key) {
  struct Case {
    const char* name;
    ordered_json args;
    const char* refusal;
  };
  auto with = [](ordered_json args, const char* key, ordered_json value) {
    args[key] = std::move(value);
    return args;
  };
  // `erase` on a missing key does nothing, so `without` can be used on any object.
  auto without = [](ordered_json args, const char* key) {
    args.erase(key);
    return args;
  };
  const Case cases[] = {
      {"empty object", ordered_json::object(),
       "invalid args `text` for command `sample`: command sample missing required key text"},
      {"text of another type", with(valid(), "text", 5),
       "invalid args `text` for command `sample`: invalid type: number, expected a string"},
      {"number given as text", with(valid(), "x", "10"),
       "invalid args `x` for command `sample`: invalid type: string, expected a number"},
      {"null number", with(valid(), "x", nullptr),
       "invalid args `x` for command `sample`: invalid type: null, expected a number"},
      {"any value missing", without(valid(), "userinfo"),
       "invalid args `userinfo` for command `sample`: command sample missing required key userinfo"},
      {"record that does not read", with(valid(), "api", "text"),
       "invalid args `api` for command `sample`: expected struct Sample"},
      {"optional boolean of another type", with(valid(), "overwrite", "yes"),
       "invalid args `overwrite` for command `sample`: invalid type: string, expected a boolean"},
      {"first bad key wins", with(without(valid(), "text"), "x", "bad"),
       "invalid args `text` for command `sample`: command sample missing required key text"},
  };
  for (const auto& c : cases) {
    auto read = shell::read_arguments(every_kind(), c.args);
    ASSERT_FALSE(read.is_ok()) << c.name;
    EXPECT_EQ(read.error(), c.refusal) << c.name;
  }
}

}  // namespace
