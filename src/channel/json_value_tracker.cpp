/*
 * Finds where a reply's leading JSON object or array ends, however its bytes are split across
 * calls to feed. The first non-space byte decides the shape once. After that, the depth count and
 * the string and escape flags carry over between calls, so a value cut mid-string or mid-escape is
 * still followed.
 */
#include "channel/json_value_tracker.hpp"

#include <algorithm>
#include <cstring>

namespace channel {

bool is_json_space(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

bool only_json_space(std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), is_json_space); }

std::optional<std::size_t> JsonValueTracker::feed(std::string_view bytes) {
  if (complete_ || shape_ == Shape::Other) return std::nullopt;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* at = begin;
  if (shape_ == Shape::Undecided) {
    at = std::find_if_not(at, end, is_json_space);
    if (at == end) return std::nullopt;
    // Any other first byte gives up for good, and every later call answers nothing.
    if (*at != '{' && *at != '[') {
      shape_ = Shape::Other;
      return std::nullopt;
    }
    shape_ = Shape::Json;
  }
  while (at < end) {
    if (escaped_) {
      escaped_ = false;
      ++at;
      continue;
    }
    if (in_string_) {
      // Long texts are most of a large reply: jump to the next quote or backslash. Bytes of
      // multi-byte UTF-8 characters are never either.
      const auto left = static_cast<std::size_t>(end - at);
      const char* quote = static_cast<const char*>(std::memchr(at, '"', left));
      const char* stop = quote ? quote : end;
      // The backslash search stops at the quote, so an escape before the closing quote is seen
      // first. An escaped byte in the next chunk is skipped through escaped_.
      const char* backslash = static_cast<const char*>(std::memchr(at, '\\', static_cast<std::size_t>(stop - at)));
      if (backslash) {
        escaped_ = true;
        at = backslash + 1;
      } else if (quote) {
        in_string_ = false;
        at = quote + 1;
      } else {
        at = end;
      }
      continue;
    }
    switch (*at++) {
      case '"': in_string_ = true; break;
      case '{':
      case '[': ++depth_; break;
      case '}':
      case ']':
        if (--depth_ == 0) {
          complete_ = true;
          return static_cast<std::size_t>(at - begin);
        }
        break;
      default: break;
    }
  }
  return std::nullopt;
}

}  // namespace channel
