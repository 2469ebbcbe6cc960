/*
 * Builds the error texts and value checks that readers of the channel's records share, and reads a
 * record's fields from a JSON object or array. read_struct passes each member to its Field's check
 * and stores accepted values by field index. The checks build their refusals from describe and
 * invalid_type. check_u16 and check_u64 rely on as_unsigned, so it does not matter how a number is
 * stored.
 */
#include "channel/json_reading.hpp"

#include <cstdint>
#include <limits>

namespace channel::json_reading {

using support::Result;

// For example, a parsed or built 5 gives 5, while a built -1 is signed and negative and gives
// nothing.
std::optional<std::uint64_t> as_unsigned(const Json& value) {
  // Parsed text gives unsigned numbers; values built in code are signed even when not negative.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// The string case keeps dump's quotes and escapes; every type not listed, objects among them, is
// named a map.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string " + value.dump();
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

std::string invalid_type(const Json& value, const std::string& expected) {
  return "invalid type: " + describe(value) + ", expected " + expected;
}

std::string missing_field(const std::string& name) { return "missing field `" + name + "`"; }

std::string invalid_length(std::size_t length, const std::string& expected) {
  return "invalid length " + std::to_string(length) + ", expected " + expected;
}

std::optional<std::string> check_string(const Json& value) {
  if (value.is_string()) return std::nullopt;
  return invalid_type(value, "a string");
}

std::optional<std::string> check_u16(const Json& value) {
  const auto number = as_unsigned(value);
  if (number && *number <= std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  // An integer out of range is a wrong value, not a wrong type: 70000 or -1 give "invalid value:
  // integer `70000`, expected u16", while 1.5 falls through to invalid type.
  if (value.is_number_integer()) return "invalid value: " + describe(value) + ", expected u16";
  return invalid_type(value, "u16");
}

std::optional<std::string> check_u64(const Json& value) {
  if (as_unsigned(value)) return std::nullopt;
  if (value.is_number_integer()) return "invalid value: " + describe(value) + ", expected u64";
  return invalid_type(value, "u64");
}

support::Result<std::vector<std::optional<Json>>> read_struct(const Json& value, const std::string& name,
                                                              const std::vector<Field>& fields) {
  using Values = std::vector<std::optional<Json>>;
  const std::string expected = "struct " + name;
  Values values(fields.size());
  auto take = [&](std::size_t i, const Json& member) -> std::optional<std::string> {
    // A null for an optional field leaves its slot empty, as if absent; a required field's null
    // goes to its check.
    if (!fields[i].required && member.is_null()) return std::nullopt;
    if (auto refused = fields[i].check(member)) return refused;
    values[i] = member;
    return std::nullopt;
  };
  if (value.is_array()) {
    // The array form fills fields by position, optional ones included: three elements for five
    // fields give "invalid length 3, expected struct TcpConfig with 5 elements".
    if (value.size() != fields.size()) {
      return Result<Values>::fail(
          invalid_length(value.size(), expected + " with " + std::to_string(fields.size()) + " elements"));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (auto refused = take(i, value[i])) return Result<Values>::fail(*refused);
    }
    return Result<Values>::ok(std::move(values));
  }
  if (!value.is_object()) return Result<Values>::fail(invalid_type(value, expected));
  // Members in the order they stand, as a streaming reader meets them; missing ones after.
  for (const auto& [key, member] : value.items()) {
    // A key naming no field is skipped. The first refused member, in the object's order, ends the
    // reading before any missing field is reported.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name != key) continue;
      if (auto refused = take(i, member)) return Result<Values>::fail(*refused);
    }
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // This tests only that the key is present, so an explicit null for a required field has
    // already met its check above.
    if (fields[i].required && !value.contains(fields[i].name))
      return Result<Values>::fail(missing_field(fields[i].name));
  }
  return Result<Values>::ok(std::move(values));
}

}  // namespace channel::json_reading
