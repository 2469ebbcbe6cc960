/*
 * Checks the download file-naming helpers: the name taken from a URL, the split into stem and
 * extension, and the test that a name stays inside its folder. It also checks the search for a
 * free name with (n) suffixes. NameChoiceTest builds real files in a temporary folder. Its
 * predicate refuses paths held by tasks or present on disk, so each case sets up what counts as
 * taken.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "downloads/file_naming.hpp"
#include "downloads/name_choice.hpp"
#include "temp_dir.hpp"

using namespace downloads;

TEST(ExtractFilename, LastSegmentBeforeTheQueryUnchanged) {
  // The query from the first "?" is cut before the last segment is taken, and percent escapes and
  // "#" stay: "a?b/c.zip" gives "a", and "#part?x=1/2" keeps "a.zip#part".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://files.example/files/a.zip?sig=1", "a.zip"},
      {"http://127.0.0.1/files/a%20b.zip", "a%20b.zip"},
      {"http://127.0.0.1/files/a.zip#part?x=1/2", "a.zip#part"},
      {"http://127.0.0.1/a?b/c.zip", "a"},
      {"a.zip", "a.zip"},
      {"http://127.0.0.1/%E5%9B%BE.png", "%E5%9B%BE.png"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(extract_filename(url), name) << url;
}

TEST(ExtractFilename, AddressEndingInSlashGetsAFreshGeneratedName) {
  // A URL ending in a slash, with or without a query, or an empty URL gets "download_" plus a
  // version-4 UUID, different on each call.
  const std::regex generated("download_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (const std::string url : {"http://127.0.0.1/files/", "http://127.0.0.1/files/?name=a.zip", ""}) {
    const std::string name = extract_filename(url);
    EXPECT_TRUE(std::regex_match(name, generated)) << url << " -> " << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST(SplitFilename, StemAndExtension) {
  // The split uses the last dot of the last segment, ignoring a trailing slash. A leading dot
  // alone is no extension, so ".zip" has none, "..zip" splits after its first dot, and "." and
  // ".." give empty parts.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"photo.jpg", "photo", ".jpg"},
      {"archive.tar.gz", "archive.tar", ".gz"},
      {"README", "README", ""},
      {".zip", ".zip", ""},
      {"a.", "a", "."},
      {"", "", ""},
      {".", "", ""},
      {"..", "", ""},
      {"dir/a.zip", "a", ".zip"},
      {"dir/a.zip/", "a", ".zip"},
      {"..zip", ".", ".zip"},
  };
  for (const auto& [name, stem, extension] : cases)
    EXPECT_EQ(split_filename(name), std::make_pair(stem, extension)) << name;
}

TEST(SingleFileName, RefusesWhatWouldLeaveTheFolder) {
  // Only a bare name passes: any slash, "." or "..", or an embedded zero byte is refused, while
  // names that merely start with dots pass.
  const std::vector<std::pair<std::string, bool>> cases{
      {"order.zip", true},
      {"..zip", true},
      {".hidden", true},
      {"a b(1).zip", true},
      {".", false},
      {"..", false},
      {"a/b.zip", false},
      {"/etc/passwd", false},
      {"../a.zip", false},
      {"dir/", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [name, single] : cases) EXPECT_EQ(is_single_file_name(name), single) << name;
}

class NameChoiceTest : public ::testing::Test {
 protected:
  void touch(const std::string& name) { write_file(dir / name, "x"); }
  // held lists paths already claimed by tasks; when it is empty, only the disk decides.
  std::optional<NameChoice> choose(const std::string& name, std::set<std::string> held = {}) {
    return first_taken_name(dir.path().string(), name, [&](const NameChoice& offered) {
      return !held.contains(offered.path) && !exists_on_disk(offered.path);
    });
  }
  TempDir dir;
};

TEST_F(NameChoiceTest, FirstFreeNameInSuffixOrder) {
  struct Case {
    std::vector<std::string> present;
    std::string name;
    std::string chosen;
  };
  // The first free suffix wins, not the one after the highest: with a.zip and a(2).zip present,
  // a(1).zip is chosen. The suffix goes before the last extension, or at the end when there is
  // none.
  const std::vector<Case> cases{
      {{}, "a.zip", "a.zip"},
      {{"a.zip"}, "a.zip", "a(1).zip"},
      {{"a.zip", "a(1).zip"}, "a.zip", "a(2).zip"},
      {{"a.zip", "a(2).zip"}, "a.zip", "a(1).zip"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar(1).gz"},
      {{".zip"}, ".zip", ".zip(1)"},
      {{"README"}, "README", "README(1)"},
  };
  for (const auto& c : cases) {
    // The folder is emptied between cases so each starts from its own present list.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove(entry);
    for (const auto& name : c.present) touch(name);
    const auto choice = choose(c.name);
    ASSERT_TRUE(choice) << c.name;
    EXPECT_EQ(choice->name, c.chosen);
    EXPECT_EQ(choice->path, dir / c.chosen);
    EXPECT_EQ(choice->renamed, c.chosen != c.name);
  }
}

TEST_F(NameChoiceTest, AFolderOrALinkCountsAsTaken) {
  std::filesystem::create_directory(dir / "a.zip");
  std::filesystem::create_symlink(dir / "a.zip", dir / "a(1).zip");
  // A directory and a symlink both count as taken, so the third candidate, a(2).zip, is chosen.
  EXPECT_EQ(choose("a.zip")->name, "a(2).zip");
}

TEST_F(NameChoiceTest, PathsHeldByTasksCountAsTaken) {
  EXPECT_EQ(choose("a.zip", {dir / "a.zip", dir / "a(1).zip"})->name, "a(2).zip");
}

TEST_F(NameChoiceTest, GivesUpAfterOneHundredPathsEvenWhenTheNextIsFree) {
  touch("a.zip");
  // a.zip plus a(1) to a(98) fill 99 paths, so a(99) is the 100th and last candidate; once it is
  // taken as well, the search gives up without trying a(100).
  for (int i = 1; i <= 98; ++i) touch("a(" + std::to_string(i) + ").zip");
  EXPECT_EQ(choose("a.zip")->name, "a(99).zip");
  touch("a(99).zip");
  EXPECT_FALSE(choose("a.zip"));
}

TEST_F(NameChoiceTest, MissingSaveFolderKeepsThePlainName) {
  // Nothing exists under a missing folder, so the first candidate passes without a rename.
  const auto choice = first_taken_name(dir / "absent", "a.zip",
                                       [](const NameChoice& offered) { return !exists_on_disk(offered.path); });
  EXPECT_EQ(choice->path, dir / "absent/a.zip");
  EXPECT_FALSE(choice->renamed);
}
