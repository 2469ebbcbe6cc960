// Page-request rules and lookup failures over a small generated table (tests/native/assets/fixture).
#include "assets/serve.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "assets/lookup.hpp"
#include "fixture_table.hpp"

namespace {

const assets::Table& fixture() { return assets::fixture_table(); }

// One request with the body and type serve_from must return for it.
struct Case {
  std::string_view request;
  std::string_view body;
  std::string_view type;
};

// The fixture's hash with every body replaced, so each path still reaches its slot.
struct AlteredTable {
  // Owns the altered bodies; entries' body views point into these strings, so the vector is
  // reserved first and must not grow afterwards, or short strings would move and the views dangle.
  std::vector<std::string> bodies;
  std::vector<assets::TableEntry> entries;
  assets::Table table;

  // alter receives each body and its plain_size; the table reuses the fixture's hash key and
  // displacements, so paths still land on their slots while the altered bodies are what lookup
  // decompresses.
  explicit AlteredTable(const std::function<void(std::string&, std::size_t&)>& alter) {
    bodies.reserve(fixture().entries.size());
    for (assets::TableEntry entry : fixture().entries) {
      std::string& body = bodies.emplace_back(entry.body);
      alter(body, entry.plain_size);
      entry.body = body;
      entries.push_back(entry);
    }
    table = {fixture().hash_key, fixture().displacements, entries};
  }
};

}  // namespace

// Each case goes through serve_from on the fixture; the inline comments name the deciding rule,
// e.g. /docs matches docs.html before docs/index.html, while /manual, having no manual.html, falls
// to manual/index.html.
TEST(Serve, applies_the_request_rules_in_order) {
  const std::vector<Case> cases{
      {"", "index page", "text/html"},
      {"/", "index page", "text/html"},
      {"index.html", "index page", "text/html"},
      {"/index.html", "index page", "text/html"},
      {"/docs", "docs page", "text/html"},   // path + ".html" before path + "/index.html"
      {"/docs/", "docs page", "text/html"},  // one trailing "/" dropped
      {"/docs/index.html", "docs folder index", "text/html"},
      {"/manual", "manual index", "text/html"},  // path + "/index.html"
      {"/manual/", "manual index", "text/html"},
      {"/data", "raw data", "application/octet-stream"},  // the path itself before path + ".html"
      {"/data.html", "data page", "text/html"},
      {"/docs//", "index page", "text/html"},   // only one "/" is dropped
      {"/docs%2F", "index page", "text/html"},  // dropped before decoding
      {"/with%20space.txt", "spaced name", "text/plain"},
      {"/with space.txt", "spaced name", "text/plain"},
      {"/%64%6F%63s", "docs page", "text/html"},
      {"/%64%6f%63s", "docs page", "text/html"},
      {"/100%25.txt", "percent name", "text/plain"},
      {"/100%.txt", "percent name", "text/plain"},  // a "%" without two hex digits stays
      {"/100%2", "index page", "text/html"},
      {"/Logo.svg", "<svg/>", "image/svg+xml"},
      {"/logo.svg", "index page", "text/html"},  // letter case counts
      {"/DOCS", "index page", "text/html"},
      {"/nothing", "index page", "text/html"},
      {"/data%00", "index page", "text/html"},  // no cut at a decoded NUL
      {"/empty.txt", "", "text/plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request));
    const auto served = assets::serve_from(fixture(), c.request);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->body, c.body);
    EXPECT_EQ(served->content_type, c.type);
  }
}

// With every body replaced by bytes that do not decompress, even the index lookup fails, so
// serve_from has no fallback and returns an empty optional.
TEST(Serve, answers_not_found_when_even_the_index_is_missing) {
  const AlteredTable broken([](std::string& body, std::size_t&) { body = "not brotli"; });
  EXPECT_FALSE(assets::serve_from(broken.table, "/").has_value());
  EXPECT_FALSE(assets::serve_from(broken.table, "/docs").has_value());
}

// lookup_in matches the stored path only, with one leading / optional as docs/index.html shows; no
// trailing-slash, .html or letter-case rules apply, and // or the empty or root path finds
// nothing.
TEST(Lookup, finds_exact_paths_only) {
  EXPECT_EQ(assets::lookup_in(fixture(), "docs/index.html"), "docs folder index");
  // An empty file gives an empty body, not a miss.
  EXPECT_EQ(assets::lookup_in(fixture(), "/empty.txt"), "");
  for (std::string_view missing : {"/docs", "/docs/", "/Index.html", "//index.html", "/index.htm", "", "/"}) {
    EXPECT_FALSE(assets::lookup_in(fixture(), missing).has_value()) << missing;
  }
}

// Compares the data pointers of the entries' stored bodies: two paths with equal content share one
// body, different content does not.
TEST(Lookup, identical_files_share_one_stored_body) {
  const auto body_of = [](std::string_view path) {
    return std::find_if(fixture().entries.begin(), fixture().entries.end(),
                        [&](const assets::TableEntry& e) { return e.path == path; })
        ->body.data();
  };
  EXPECT_EQ(body_of("/copy-a.png"), body_of("/copy-b.png"));
  EXPECT_NE(body_of("/copy-a.png"), body_of("/data"));
  EXPECT_EQ(assets::lookup_in(fixture(), "/copy-b.png"), "same bytes");
}

TEST(Lookup, a_body_that_does_not_decompress_to_its_size_counts_as_missing) {
  // Each fault breaks either the compressed bytes (one byte short or extra, garbage, empty) or the
  // recorded plain_size (one more or one less), and each must make lookup miss rather than return
  // a wrong body.
  const std::vector<std::function<void(std::string&, std::size_t&)>> faults{
      [](std::string& body, std::size_t&) { body.pop_back(); },
      [](std::string& body, std::size_t&) { body.push_back('\0'); },
      [](std::string& body, std::size_t&) { body = "not brotli at all"; },
      [](std::string& body, std::size_t&) { body.clear(); },
      [](std::string&, std::size_t& size) { ++size; },
      [](std::string&, std::size_t& size) { size = size == 0 ? 0 : size - 1; },
  };
  for (std::size_t f = 0; f < faults.size(); ++f) {
    const AlteredTable altered(faults[f]);
    EXPECT_FALSE(assets::lookup_in(altered.table, "/index.html").has_value()) << "fault " << f;
    EXPECT_FALSE(assets::lookup_in(altered.table, "/docs.html").has_value()) << "fault " << f;
  }
}
