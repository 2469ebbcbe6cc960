/*
 * Turns a page request path into embedded file bytes and a content type, trying fallback names in
 * order through lookup_in.
 */
#include "assets/serve.hpp"

#include <array>
#include <utility>

#include "assets/content_type.hpp"
#include "assets/lookup.hpp"

namespace assets {
namespace {

// Returns -1 for any non-hex character, which makes percent_decode leave that sequence untouched.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For example "a%2fb" decodes to "a/b"; hex letters of either case count.
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(text[i]);
  }
  return decoded;
}

}  // namespace

std::optional<ServedFile> serve_from(const Table& table, std::string_view request_path) {
  // Only one slash goes, and before decoding, so "docs//" keeps one and a trailing "%2F" survives
  // as "/".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  // The content type follows the candidate that matched, so an unknown path answered by index.html
  // is served as text/html.
  const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    if (auto body = lookup_in(table, candidate)) return ServedFile{std::move(*body), content_type(candidate)};
  }
  return std::nullopt;
}

std::optional<ServedFile> serve(std::string_view request_path) { return serve_from(embedded_table(), request_path); }

}  // namespace assets
