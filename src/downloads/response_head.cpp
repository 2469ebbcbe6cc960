/*
 * Reads fields from a parsed response head and parses sizes. Header lookup is a linear scan that
 * ignores case and returns the first match. The announced total comes from the part of
 * Content-Range after the slash, or else from content-length.
 */
#include "downloads/response_head.hpp"

#include <algorithm>
#include <limits>
#include <strings.h>

namespace downloads {
namespace {

bool visible_ascii_or_tab(const std::string& value) {
  // Any control or non-ASCII byte makes the value malformed, so it yields 0.
  return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= ' ' && c <= '~'); });
}

uint64_t total_from(const std::string* value, bool after_slash) {
  if (!value || !visible_ascii_or_tab(*value)) return 0;
  std::string number = *value;
  if (after_slash) {
    // "bytes 100-199/1000" gives 1000. An unknown total such as "*" fails to parse and gives 0.
    const auto slash = number.find('/');
    if (slash == std::string::npos) return 0;
    number = number.substr(slash + 1);
  }
  return parse_unsigned(number).value_or(0);
}

}  // namespace

const std::string* ResponseHead::header(const std::string& name) const {
  for (const auto& [field, value] : headers)
    if (strcasecmp(field.c_str(), name.c_str()) == 0) return &value;
  return nullptr;
}

uint64_t ResponseHead::announced_total() const {
  if (const std::string* range = header("Content-Range")) return total_from(range, true);
  return total_from(header("content-length"), false);
}

std::optional<uint64_t> parse_unsigned(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '+' ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const uint64_t digit = uint64_t(text[i] - '0');
    // Checks for overflow before multiplying: value * 10 + digit fits only while value <= (max -
    // digit) / 10.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace downloads
