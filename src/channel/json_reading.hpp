#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"

// Texts and checks shared by the readers of the channel's records.
namespace channel::json_reading {

using Json = nlohmann::ordered_json;

// "string \"9000\"", "integer `5`", "map"...: how a refused value is named in a reading error.
std::string describe(const Json& value);

std::string invalid_type(const Json& value, const std::string& expected);
std::string missing_field(const std::string& name);
std::string invalid_length(std::size_t length, const std::string& expected);

// A JSON integer that is not negative, whatever its storage.
std::optional<std::uint64_t> as_unsigned(const Json& value);

// Each returns the error text, or nothing when `value` fits.
std::optional<std::string> check_string(const Json& value);
std::optional<std::string> check_u16(const Json& value);
std::optional<std::string> check_u64(const Json& value);

struct Field {
  std::string name;
  bool required;
  // Refuses a value; the null of an optional field means absent and is never checked.
  std::function<std::optional<std::string>(const Json&)> check;
};

// Reads a record from an object (members by name, others ignored) or from an array of exactly one
// element per field. Gives one value per field, in field order; an absent one is empty.
support::Result<std::vector<std::optional<Json>>> read_struct(const Json& value, const std::string& name,
                                                              const std::vector<Field>& fields);

}  // namespace channel::json_reading
