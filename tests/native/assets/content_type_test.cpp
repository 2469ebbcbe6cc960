/*
 * Checks assets::content_type over a table of paths: the extension after the last dot of the last
 * segment picks the type, letter case is ignored, and a path with no known extension, a dot only
 * in a folder name, a trailing dot, or no text at all gets application/octet-stream.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

TEST(ContentType, follows_the_extension_of_the_last_segment) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"/index.html", "text/html"},
      {"/assets/index-DRV5gK7W.js", "text/javascript"},
      {"/assets/index-CqjVFQ6H.css", "text/css"},
      {"/icon.png", "image/png"},
      {"/logo.svg", "image/svg+xml"},
      {"/.vite/manifest.json", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/fonts/a.woff", "font/woff"},
      {"/fonts/a.woff2", "font/woff2"},
      {"/fonts/a.ttf", "font/ttf"},
      {"/robots.txt", "text/plain"},
      {"/assets/index.js.map", "application/json"},
      {"/ICON.PNG", "image/png"},
      {"/Page.Html", "text/html"},
      {"/data", "application/octet-stream"},
      {"/assets.js/data", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(assets::content_type(path), type) << path;
}
