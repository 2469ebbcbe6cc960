/*
 * Feeds zip::extract_zip_file damaged archives and archives that try to write where they should
 * not, and then compares the whole target folder with what is expected. tree_of maps each relative
 * path to its content, shows folders with a trailing slash and shows links as their targets. That
 * makes stray partial files, extra folders and writes through links all visible as differences.
 * Each case lists the entries, the files already present, the tree expected afterwards, the exact
 * summary and one logged record. extract always turns create_subdir off, so entries land directly
 * in the given folder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "downloads/zip/extract_zip_file.hpp"
#include "fixtures.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
namespace fs = std::filesystem;

RawEntry with_bad_crc(RawEntry entry) {
  // Only the stored checksum changes, so the data still decodes and the mismatch is found only
  // after the whole entry has been written out.
  entry.crc32 ^= 0xFFFF;
  return entry;
}

RawEntry undecodable(const std::string& name) {
  RawEntry entry = deflate_entry(name, sample_content(20000));
  entry.stored[0] = '\xFF';  // a reserved deflate block type
  return entry;
}

// The copy keeps the original's data but carries its own name, and points_at makes its central
// record reuse local entry index's bytes.
RawEntry alias_of(std::size_t index, const RawEntry& like, const std::string& name) {
  RawEntry alias = like;
  alias.name = name;
  alias.points_at = index;
  return alias;
}

// Every file below the folder with its content; links as "-> target".
std::map<std::string, std::string> tree_of(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  // A missing folder yields an empty tree, so a case can expect that no target was made.
  if (!fs::exists(folder)) return tree;
  // The iterator does not descend into linked folders, so a link that leaves the folder shows up
  // as a single "-> target" item.
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(folder).string();
    // The link check must come first, because is_regular_file follows the link and would read the
    // file behind it.
    if (it->is_symlink())
      tree[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      tree[name] = read_file(it->path());
    else
      tree[name + "/"] = "";
  }
  return tree;
}

using Tree = std::map<std::string, std::string>;

struct Run {
  support::Result<std::string> outcome = support::Result<std::string>::fail("");
  std::string log;
};

Run extract(const std::string& zip, const std::string& to, bool overwrite) {
  testing::internal::CaptureStdout();
  Run run{zip::extract_zip_file(zip, to, overwrite, false), ""};
  run.log = testing::internal::GetCapturedStdout();
  return run;
}

// Damaged and hostile archives: each leaves exactly the files that extracted whole, and the
// extraction still answers its summary.
TEST(HostileArchives, leave_only_whole_files_and_still_answer) {
  // One MiB of zeros deflates to very little. Twenty-four records sharing those bytes would decode
  // to 24 MiB if overlapping data were allowed.
  const std::string zeros(1 << 20, '\0');
  const RawEntry kernel = deflate_entry("kernel.bin", zeros);
  RawEntry swallowing = stored_entry("first.txt", "first");
  // The claimed extra covers the next local entry's 30-byte fixed header, its 9-byte name
  // "inner.txt" and its 5 bytes of data.
  swallowing.claimed_extra = 30 + 9 + 5;  // its data runs over the whole next entry
  struct Case {
    std::string label;
    std::vector<RawEntry> entries;
    bool overwrite;
    Tree before;  // files already in the target folder
    Tree after;
    std::string summary;
    std::string record;  // one of the logged records
  };
  // Large enough to be written on another thread while the rest is decoded.
  const std::string large = sample_content(6 << 20, 5);
  std::vector<RawEntry> bomb{kernel};
  // The original plus 23 aliases makes 24 records, and every one of them is refused, including the
  // original.
  for (int i = 1; i < 24; ++i) bomb.push_back(alias_of(0, kernel, "copy" + std::to_string(i) + ".bin"));
  const std::vector<Case> cases{
      {"a bad CRC-32 leaves no file and the seller's older one as it was",
       {stored_entry("good.txt", "good"), with_bad_crc(deflate_entry("photo.png", sample_content(50000)))},
       true,
       {{"photo.png", "the seller's own photo"}},
       {{"good.txt", "good"}, {"photo.png", "the seller's own photo"}},
       "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个",
       "文件 photo.png: 解压失败 - 写入文件 "},
      {"a bad CRC-32 found after a large entry was written alongside its decoding leaves no file",
       {deflate_entry("whole.bin", large), with_bad_crc(deflate_entry("damaged.bin", large))},
       false,
       {},
       {{"whole.bin", large}},
       "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个",
       "文件 damaged.bin: 解压失败 - 写入文件 "},
      {"data that cannot be decoded leaves no partial file",
       {undecodable("broken.bin"), stored_entry("after.txt", "after")},
       false,
       {},
       {{"after.txt", "after"}},
       "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个",
       "文件 broken.bin: 解压失败 - 写入文件 "},
      {"an entry under a file is its own error and later entries follow",
       {stored_entry("f", "file"), stored_entry("f/g/h.txt", "h"), stored_entry("later.txt", "l")},
       false,
       {},
       {{"f", "file"}, {"later.txt", "l"}},
       "⚠️ 解压完成但有错误！解压 2 个文件，跳过 0 个文件，错误: 1 个",
       "文件 f/g/h.txt: 解压失败 - 创建父目录失败: Not a directory"},
      {"24 records sharing one local entry write nothing",
       bomb,
       false,
       {},
       {},
       "⚠️ 解压完成但有错误！解压 0 个文件，跳过 0 个文件，错误: 24 个",
       "条目 0: 读取失败 - entry data overlaps another entry (possible zip bomb)"},
      {"an entry whose data covers the next entry's: both refused, the rest extracted",
       {swallowing, stored_entry("inner.txt", "inner"), stored_entry("last.txt", "last")},
       false,
       {},
       {{"last.txt", "last"}},
       "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 2 个",
       "条目 1: 读取失败 - entry data overlaps another entry (possible zip bomb)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets a fresh folder, so files left by one case cannot turn into another case's
    // skips.
    TempDir dir;
    write_file(dir.path() / "a.zip", archive_of(c.entries));
    fs::create_directories(dir.path() / "out");
    for (const auto& [name, content] : c.before) write_file(dir.path() / "out" / name, content);
    auto run = extract(dir / "a.zip", dir / "out", c.overwrite);
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    EXPECT_EQ(run.outcome.value(), c.summary);
    // The record is matched with its leading "  - ", so only a line from the detailed error list
    // counts.
    EXPECT_NE(run.log.find("  - " + c.record), std::string::npos) << run.log;
    EXPECT_EQ(tree_of(dir.path() / "out"), c.after);
  }
}

// Links already standing in the target folder are never written through: the entry replaces the
// link itself, or is refused; nothing outside changes.
TEST(HostileArchives, links_in_the_target_are_never_followed) {
  struct Case {
    std::string label;
    std::function<void(const fs::path& out, const fs::path& outside)> plant;
    std::vector<RawEntry> entries;
    bool overwrite;
    Tree after;  // the target folder
    std::string summary;
  };
  // Links are planted after the outside victim file exists. For the dangling case, the outside
  // tree still must not gain new.txt.
  const std::vector<Case> cases{
      {"a link to an outside file, overwritten: the link is replaced",
       [](auto& out, auto& outside) { fs::create_symlink(outside / "victim.txt", out / "l.txt"); },
       {stored_entry("l.txt", "from the archive")},
       true,
       {{"l.txt", "from the archive"}},
       "✅ 解压完成！解压 1 个文件，跳过 0 个文件"},
      {"a dangling link, overwritten: nothing is made where it points",
       [](auto& out, auto& outside) { fs::create_symlink(outside / "new.txt", out / "d.txt"); },
       {stored_entry("d.txt", "from the archive")},
       true,
       {{"d.txt", "from the archive"}},
       "✅ 解压完成！解压 1 个文件，跳过 0 个文件"},
      {"a link to an outside file, not overwritten: skipped",
       [](auto& out, auto& outside) { fs::create_symlink(outside / "victim.txt", out / "l.txt"); },
       {stored_entry("l.txt", "from the archive")},
       false,
       {{"l.txt", "-> OUTSIDE/victim.txt"}},
       "✅ 解压完成！解压 0 个文件，跳过 1 个文件"},
      {"a link to an outside folder on the way: files and folders under it are refused",
       [](auto& out, auto& outside) { fs::create_directory_symlink(outside, out / "sub"); },
       {stored_entry("sub/x.txt", "x"), stored_entry("sub/made/", ""), stored_entry("sub/victim.txt", "v"),
        stored_entry("kept.txt", "k")},
       true,
       {{"sub", "-> OUTSIDE"}, {"kept.txt", "k"}},
       "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 3 个"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const fs::path out = dir.path() / "out";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    write_file(outside / "victim.txt", "the seller's file outside");
    c.plant(out, outside);
    write_file(dir.path() / "a.zip", archive_of(c.entries));
    auto run = extract(dir / "a.zip", out.string(), c.overwrite);
    ASSERT_TRUE(run.outcome) << run.outcome.error();
    EXPECT_EQ(run.outcome.value(), c.summary) << run.log;
    Tree expected;
    for (auto [name, content] : c.after) {
      // The placeholder is swapped for this run's real outside path. substr(10) keeps whatever
      // follows the 10 characters of "-> OUTSIDE", so "-> OUTSIDE/victim.txt" becomes "-> " plus
      // that path plus "/victim.txt".
      if (content.rfind("-> OUTSIDE", 0) == 0) content = "-> " + outside.string() + content.substr(10);
      expected[name] = content;
    }
    EXPECT_EQ(tree_of(out), expected);
    // Whatever the case, the outside folder must hold only the victim file with its content
    // unchanged.
    EXPECT_EQ(tree_of(outside), (Tree{{"victim.txt", "the seller's file outside"}}));
  }
}

}  // namespace
