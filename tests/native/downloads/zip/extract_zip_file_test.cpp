/*
 * Runs zip::extract_zip_file end to end on small archives built by the zip_writer helpers inside a
 * temporary folder. Every call goes through extract, which captures stdout, so a test can check
 * both the returned summary and the progress log printed on the way. The tests cover several
 * cases: the checks made before any entry is read, where the target folder goes, how skipped and
 * rewritten entries are counted, names that lead out of the target, and failures of single
 * entries, which become logged records instead of failing the whole run. Summaries and errors are
 * compared as exact strings, so any change to their wording breaks these tests.
 */
#include "downloads/zip/extract_zip_file.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
namespace fs = std::filesystem;

// Runs one extraction and keeps its log lines.
struct Run {
  // This default is never read: extract always builds a Run with the real outcome in place.
  support::Result<std::string> outcome = support::Result<std::string>::fail("");
  std::string log;
};

Run extract(const std::string& zip, const std::string& to, bool overwrite = false, bool create_subdir = true) {
  // Capture starts before the call and ends after it, so every progress and summary line the
  // extraction prints ends up in log.
  testing::internal::CaptureStdout();
  Run run{zip::extract_zip_file(zip, to, overwrite, create_subdir), ""};
  run.log = testing::internal::GetCapturedStdout();
  return run;
}

TEST(ExtractZipFile, checks_before_reading_fail_in_order) {
  TempDir dir;
  // A plain text file with no end-of-central-directory record. It passes the path checks and then
  // fails at the format check.
  write_file(dir.path() / "descriptor.txt", "PK\x07\x08 is how this note begins, but it is no archive");
  fs::create_directory(dir.path() / "folder");
  struct Case {
    std::string zip;
    std::string error;
  };
  const Case cases[] = {
      {dir / "missing.zip", "ZIP文件不存在: " + (dir / "missing.zip")},
      {dir / "folder", "不是有效的ZIP文件: " + (dir / "folder")},
      {dir / "descriptor.txt", "无效的ZIP文件格式: end of central directory record not found"},
  };
  for (const Case& c : cases) {
    auto run = extract(c.zip, dir / "out");
    ASSERT_FALSE(run.outcome);
    EXPECT_EQ(run.outcome.error(), c.error);
  }
  // The target is a regular file, so creating the stem subfolder blocker/a fails with the system's
  // "Not a directory" text. The whole extraction then fails instead of recording one entry's
  // error.
  write_file(dir.path() / "blocker", "a file where the target folder should go");
  write_file(dir.path() / "a.zip", archive_of({stored_entry("x.txt", "x")}));
  auto blocked = extract(dir / "a.zip", dir / "blocker");
  ASSERT_FALSE(blocked.outcome);
  EXPECT_EQ(blocked.outcome.error(), "无法创建目录 " + (dir / "blocker") + "/a: Not a directory");
}

TEST(ExtractZipFile, an_empty_archive_creates_the_target_and_counts_nothing) {
  TempDir dir;
  // A bare 22-byte end record whose counts, sizes and comment length are all zero: a valid archive
  // with no entries.
  write_file(dir.path() / "empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  auto run = extract(dir / "empty.zip", dir / "out");
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(run.outcome.value(), "✅ 解压完成！解压 0 个文件，跳过 0 个文件");
  // The stem subfolder "empty" is made even though no entry is written into it.
  EXPECT_TRUE(fs::is_directory(dir.path() / "out" / "empty"));
  // The log holds the start line, the entry count and the summary, each ending in a newline.
  EXPECT_EQ(run.log, "开始解压ZIP文件: " + (dir / "empty.zip") +
                         "\nZIP文件包含 0 个条目\n✅ 解压完成！解压 0 个文件，跳过 0 个文件\n");
}

TEST(ExtractZipFile, a_second_run_skips_everything_and_overwrite_rewrites_files_only) {
  TempDir dir;
  write_file(dir.path() / "a.zip", archive_of({stored_entry("docs/", ""), deflate_entry("docs/readme.txt", "new text"),
                                               zstd_entry("top.bin", "top")}));
  // The folder entry docs/ counts as an extracted file, which is why three are reported.
  auto first = extract(dir / "a.zip", dir / "out");
  ASSERT_TRUE(first.outcome);
  EXPECT_EQ(first.outcome.value(), "✅ 解压完成！解压 3 个文件，跳过 0 个文件");

  auto second = extract(dir / "a.zip", dir / "out");
  ASSERT_TRUE(second.outcome);
  // Without overwrite, every entry that already exists is skipped, including the folder.
  EXPECT_EQ(second.outcome.value(), "✅ 解压完成！解压 0 个文件，跳过 3 个文件");

  // The old content is longer than the new content, so reading back exactly "new text" proves that
  // the file is truncated and not just written over at its start.
  write_file(dir.path() / "out" / "a" / "docs" / "readme.txt", "an older and much longer text that must go");
  auto rewritten = extract(dir / "a.zip", dir / "out", true);
  ASSERT_TRUE(rewritten.outcome);
  // With overwrite, both files are written again, but the existing docs/ folder still counts as
  // skipped.
  EXPECT_EQ(rewritten.outcome.value(), "✅ 解压完成！解压 2 个文件，跳过 1 个文件");
  EXPECT_EQ(read_file(dir.path() / "out" / "a" / "docs" / "readme.txt"), "new text");
}

TEST(ExtractZipFile, target_folder_follows_create_subdir_and_the_stem) {
  TempDir dir;
  std::string archive = archive_of({stored_entry("x.txt", "x")});
  struct Case {
    std::string zip_name;
    bool create_subdir;
    fs::path expected;
  };
  // Only the final ".zip" is dropped from the stem, so a name with an inner dot keeps that dot. A
  // name that is only ".zip" keeps its whole name as the folder. A name holding the byte 0xFF gets
  // the folder "extracted" instead of its stem.
  const Case cases[] = {
      {"a.zip", true, "a/x.txt"},
      {"a.zip", false, "x.txt"},
      {"orders.2024.zip", true, "orders.2024/x.txt"},
      {".zip", true, ".zip/x.txt"},
      {"bad\xFF.zip", true, "extracted/x.txt"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh output folder, so no case finds another case's x.txt and skips it.
    TempDir out;
    write_file(dir.path() / c.zip_name, archive);
    auto run = extract(dir / c.zip_name, out.path().string(), false, c.create_subdir);
    ASSERT_TRUE(run.outcome) << c.zip_name;
    EXPECT_EQ(read_file(out.path() / c.expected), "x") << c.zip_name;
  }
}

TEST(ExtractZipFile, names_that_leave_the_target_are_skipped_and_missing_folders_made) {
  TempDir dir;
  // Three of these names lead out of the target and are counted as skipped, not as errors. The
  // other three stay inside once "." and ".." are resolved: a/../b.txt becomes b.txt and
  // ./d/./e.txt becomes d/e.txt, all under the stem folder a.
  write_file(dir.path() / "a.zip",
             archive_of({stored_entry("../evil.txt", "e"), stored_entry("/tmp/quillora-evil.txt", "e"),
                         stored_entry("a/../../evil2.txt", "e"), stored_entry("a/../b.txt", "b"),
                         stored_entry("deep/er/c.txt", "c"), stored_entry("./d/./e.txt", "e")}));
  auto run = extract(dir / "a.zip", (dir.path() / "out").string());
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome.value(), "✅ 解压完成！解压 3 个文件，跳过 3 个文件");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "evil2.txt"));
  // An absolute entry name is never written at its absolute path.
  EXPECT_FALSE(fs::exists("/tmp/quillora-evil.txt"));
  EXPECT_EQ(read_file(dir.path() / "out" / "a" / "b.txt"), "b");
  EXPECT_EQ(read_file(dir.path() / "out" / "a" / "deep" / "er" / "c.txt"), "c");
  EXPECT_EQ(read_file(dir.path() / "out" / "a" / "d" / "e.txt"), "e");
}

// Without overwrite, a name that reaches an existing file through a folder that does not exist
// (x/../b.txt is b.txt) is skipped like the plain name: the file already there stays.
TEST(ExtractZipFile, without_overwrite_a_roundabout_name_of_an_existing_file_is_skipped) {
  TempDir dir;
  write_file(dir.path() / "a.zip", archive_of({stored_entry("x/../b.txt", "from the archive"),
                                               stored_entry("y/../docs/", ""), stored_entry("b.txt", "again")}));
  // The existing docs folder and b.txt match "y/../docs/" and "x/../b.txt" after resolution. With
  // create_subdir off, out itself is the target, so all three entries are skipped.
  fs::create_directories(dir.path() / "out" / "docs");
  write_file(dir.path() / "out" / "b.txt", "the seller's own file");
  auto run = extract(dir / "a.zip", (dir.path() / "out").string(), false, false);
  ASSERT_TRUE(run.outcome) << run.outcome.error();
  EXPECT_EQ(run.outcome.value(), "✅ 解压完成！解压 0 个文件，跳过 3 个文件");
  EXPECT_EQ(read_file(dir.path() / "out" / "b.txt"), "the seller's own file");
}

TEST(ExtractZipFile, entry_problems_become_records_and_the_summary_counts_them) {
  TempDir dir;
  RawEntry encrypted = stored_entry("locked.txt", "zzz");
  // Setting flag bit 0 marks the entry as encrypted, which the reader refuses.
  encrypted.flags = 1;
  RawEntry bad_crc = deflate_entry("bad.bin", sample_content(50000));
  // Flipping the low 16 bits leaves the data intact, so the mismatch only shows after all 50000
  // bytes have been decoded.
  bad_crc.crc32 ^= 0xFFFF;
  // Expected results, entry by entry: one.txt, blocker and two.txt extract (3). The encrypted
  // entry at index 3 fails on read, blocker/sub/ cannot be made under a file, bad.bin fails its
  // checksum, and taken collides with a folder (4 errors). Overwrite is on, so nothing is counted
  // as skipped.
  write_file(dir.path() / "a.zip",
             archive_of({stored_entry("one.txt", "1"), stored_entry("blocker", "f"), stored_entry("two.txt", "2"),
                         encrypted, stored_entry("blocker/sub/", ""), bad_crc, stored_entry("taken", "t")}));
  // A folder stands where the file "taken" must be created, so opening it for writing fails.
  fs::create_directories(dir.path() / "out" / "a" / "taken");
  auto run = extract(dir / "a.zip", (dir.path() / "out").string(), true);
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome.value(),
            "⚠️ 解压完成但有错误！解压 3 个文件，跳过 0 个文件，错误: 4 个");
  std::string target = (dir.path() / "out" / "a").string();
  // Read failures are logged by zero-based entry index ("条目 3"), folder failures by name ("目录"),
  // and file failures by name with the path and cause ("文件").
  EXPECT_NE(run.log.find("\n详细错误:\n  - 条目 3: 读取失败 - encrypted entries are not supported\n"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("\n  - 目录 blocker/sub/: 创建失败 - "), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\n  - 文件 bad.bin: 解压失败 - 写入文件 " + target + "/bad.bin 失败: CRC-32 mismatch\n"),
            std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("\n  - 文件 taken: 解压失败 - 创建文件 " + target + "/taken 失败: Is a directory\n"),
            std::string::npos)
      << run.log;
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "a" / "bad.bin"));  // nothing damaged is left looking whole
}

}  // namespace
