// Over the table generated from the front end's real build output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "assets/content_type.hpp"
#include "assets/lookup.hpp"
#include "assets/serve.hpp"
#include "read_file.hpp"

namespace {

const assets::Table& table() { return assets::embedded_table(); }

// A linear scan over entries comparing paths exactly, so letter case counts.
bool in_table(std::string_view path) {
  return std::any_of(table().entries.begin(), table().entries.end(),
                     [&](const assets::TableEntry& e) { return e.path == path; });
}

// Writes every byte but / as %XX in upper-case hex, e.g. /a.js becomes /%61%2E%6A%73, so serve
// must decode each one.
std::string percent_encode_all(std::string_view path) {
  std::string encoded;
  for (char c : path) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(c));
    encoded += c == '/' ? std::string("/") : std::string(escape);
  }
  return encoded;
}

}  // namespace

// Keys each regular file under the build directory by its relative path with forward slashes and a
// leading /, the form table paths take, e.g. assets/a.js as /assets/a.js.
TEST(EmbeddedTable, holds_every_built_file_with_its_exact_bytes) {
  const std::filesystem::path dist = QUILLORA_FRONTEND_DIST;
  std::map<std::string, std::string> on_disk;
  for (const auto& item : std::filesystem::recursive_directory_iterator(dist)) {
    if (item.is_regular_file()) {
      on_disk["/" + item.path().lexically_relative(dist).generic_string()] = read_file(item.path());
    }
  }
  ASSERT_TRUE(on_disk.contains("/index.html"));
  // Equal counts here and the per-entry body comparison below tie the table to the files on disk.
  ASSERT_EQ(table().entries.size(), on_disk.size());
  for (const assets::TableEntry& entry : table().entries) {
    SCOPED_TRACE(std::string(entry.path));
    const auto body = assets::lookup(entry.path);
    ASSERT_TRUE(body.has_value());
    // plain_size is the length recorded per entry; lookup's body must be exactly that long.
    EXPECT_EQ(body->size(), entry.plain_size);
    EXPECT_TRUE(*body == on_disk[std::string(entry.path)]);
  }
}

// Skipped when the build output lacks either icon; otherwise both lookups give equal bytes and the
// two entries point at the same stored body, so identical files are stored once.
TEST(EmbeddedTable, both_icon_paths_give_identical_bytes) {
  const auto hashed = std::find_if(table().entries.begin(), table().entries.end(), [](const assets::TableEntry& e) {
    return e.path.starts_with("/assets/icon-") && e.path.ends_with(".png");
  });
  if (hashed == table().entries.end() || !in_table("/icon.png")) {
    GTEST_SKIP() << "the build output lacks /icon.png or /assets/icon-*.png";
  }
  const auto plain = assets::lookup("/icon.png");
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain == assets::lookup(hashed->path));
  EXPECT_EQ(hashed->body.data(), std::find_if(table().entries.begin(), table().entries.end(), [](const auto& e) {
                                   return e.path == "/icon.png";
                                 })->body.data());
}

// lookup accepts the path with or without its leading /; the app div check shows the body is the
// built front-end page.
TEST(EmbeddedTable, index_is_found_with_and_without_leading_slash) {
  const auto with_slash = assets::lookup("/index.html");
  ASSERT_TRUE(with_slash.has_value());
  EXPECT_TRUE(with_slash == assets::lookup("index.html"));
  EXPECT_NE(with_slash->find("<div id=\"app\">"), std::string::npos);
}

// For every entry whose case-swapped path differs and names no other entry, lookup must miss and
// serve must fall back to the index as text/html.
TEST(EmbeddedTable, path_in_other_letter_case_is_not_found_and_is_served_the_index) {
  const auto index = assets::lookup("/index.html");
  ASSERT_TRUE(index.has_value());
  for (const assets::TableEntry& entry : table().entries) {
    std::string swapped(entry.path);
    // Swaps each letter's case, e.g. /Index.html becomes /iNDEX.HTML; paths without letters stay
    // equal and are skipped below.
    for (char& c : swapped) c = std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c);
    if (swapped == entry.path || in_table(swapped)) continue;
    SCOPED_TRACE(swapped);
    EXPECT_FALSE(assets::lookup(swapped).has_value());
    const auto served = assets::serve(swapped);
    ASSERT_TRUE(served.has_value());
    EXPECT_TRUE(served->body == *index);
    EXPECT_EQ(served->content_type, "text/html");
  }
}

TEST(EmbeddedTable, serves_every_entry_by_its_percent_encoded_path_with_its_type) {
  for (const assets::TableEntry& entry : table().entries) {
    SCOPED_TRACE(std::string(entry.path));
    const auto served = assets::serve(percent_encode_all(entry.path));
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->body.size(), entry.plain_size);
    EXPECT_TRUE(served->body == assets::lookup(entry.path));
    EXPECT_EQ(served->content_type, assets::content_type(entry.path));
  }
}

TEST(EmbeddedTable, root_and_unknown_requests_are_served_the_index_page) {
  const auto index = assets::lookup("/index.html");
  ASSERT_TRUE(index.has_value());
  // Each request either reaches the index through serve's rules or matches nothing and falls back
  // to it; either way the body is the index page.
  for (std::string_view request : {"", "/", "/index.html/", "/assets", "/assets/", "/nothing/here.js"}) {
    SCOPED_TRACE(std::string(request));
    const auto served = assets::serve(request);
    ASSERT_TRUE(served.has_value());
    EXPECT_TRUE(served->body == *index);
    EXPECT_EQ(served->content_type, "text/html");
  }
}
