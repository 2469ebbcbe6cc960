/*
 * Checks a command call's JSON arguments against the row's declared keys and builds a fresh object
 * holding only those keys, so anything else the caller sent is dropped. Keys are checked in
 * declaration order, and the first failure ends the reading.
 */
#include "shell/arguments.hpp"

namespace shell {
namespace {

using nlohmann::ordered_json;
using support::KeyKind;
using Reading = support::Result<ordered_json>;

// Integer, unsigned and floating values all fall to the default branch and read as "number".
const char* type_name(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::null: return "null";
    case ordered_json::value_t::boolean: return "boolean";
    case ordered_json::value_t::string: return "string";
    case ordered_json::value_t::array: return "array";
    case ordered_json::value_t::object: return "object";
    default: return "number";
  }
}

std::string invalid(const std::string& command, const std::string& key, const std::string& why) {
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

std::string wrong_type(const ordered_json& value, const char* expected) {
  return std::string("invalid type: ") + type_name(value) + ", expected " + expected;
}

}  // namespace

Reading read_arguments(const support::CommandRow& row, const ordered_json& args) {
  ordered_json read = ordered_json::object();
  for (const auto& key : row.keys) {
    // A value the caller sends under an injected key's name is ignored.
    if (key.kind == KeyKind::InjectedApp || key.kind == KeyKind::InjectedState) continue;
    const auto found = args.find(key.name);
    const bool present = found != args.end();
    if (key.kind == KeyKind::OptionalBool) {
      // Absent and null both take the row's default; only a real boolean overrides it.
      if (!present || found->is_null()) {
        read[key.name] = key.default_value;
      } else if (found->is_boolean()) {
        read[key.name] = *found;
      } else {
        return Reading::fail(invalid(row.name, key.name, wrong_type(*found, "a boolean")));
      }
      continue;
    }
    // Every other kind is required; a null that is present passes this test and is then refused by
    // the type check below.
    if (!present) {
      return Reading::fail(invalid(row.name, key.name, "command " + row.name + " missing required key " + key.name));
    }
    const ordered_json& value = *found;
    switch (key.kind) {
      case KeyKind::Text:
        if (!value.is_string()) return Reading::fail(invalid(row.name, key.name, wrong_type(value, "a string")));
        break;
      case KeyKind::Number:
        if (!value.is_number()) return Reading::fail(invalid(row.name, key.name, wrong_type(value, "a number")));
        break;
      case KeyKind::Record:
        if (auto why = key.reader(value)) return Reading::fail(invalid(row.name, key.name, *why));
        break;
      // Kinds with no check listed here are copied as sent.
      default: break;
    }
    read[key.name] = value;
  }
  return Reading::ok(std::move(read));
}

}  // namespace shell
