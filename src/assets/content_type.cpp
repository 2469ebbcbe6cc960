/*
 * Maps a path's extension, lower-cased, to a MIME type through a fixed table, with octet-stream
 * for anything unmatched.
 */
#include "assets/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace assets {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
    {"html", "text/html"},
    {"js", "text/javascript"},
    {"css", "text/css"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"json", "application/json"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"map", "application/json"},
}};

constexpr std::string_view fallback = "application/octet-stream";

}  // namespace

std::string_view content_type(std::string_view path) {
  // With no slash, npos + 1 wraps to 0 and the whole path is the name, so a dot in a folder name
  // is never taken.
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return fallback;
  // A trailing dot leaves an empty extension, which matches nothing; "/A.PNG" becomes "png" and
  // gives image/png.
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found =
      std::find_if(types.begin(), types.end(), [&](const auto& type) { return type.first == extension; });
  return found == types.end() ? fallback : found->second;
}

}  // namespace assets
