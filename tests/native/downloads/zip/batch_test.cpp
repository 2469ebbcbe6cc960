/*
 * Tests the batch path over a temporary folder tree. find_zip_files picks archives by their bytes,
 * not their names, and lists them depth first. extract_all_zips_in_folder unpacks each archive
 * into a subfolder named after its stem under the target. Every archive is built in memory by
 * ZipWriter and written with write_file, and batch keeps the extractor's console output out of the
 * test log. The cases cover refusal before any output folder exists, recursion, colliding stems, a
 * damaged archive among good ones and an archive with one bad entry, checking both the report and
 * which archives deletion removed.
 */
#include <gtest/gtest.h>

#include "downloads/zip/extract_all_zips_in_folder.hpp"
#include "downloads/zip/find_zip_files.hpp"
#include "fixtures.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
namespace fs = std::filesystem;

// Bytes of a whole archive holding one deflated entry, ready to be written straight to disk.
std::string one_file_archive(const std::string& name, const std::string& content) {
  ZipWriter writer;
  writer.add(deflate_entry(name, content));
  return writer.finish();
}

// Runs the extractor with its console output captured and thrown away, so only the returned Result
// reaches the test: a report on success or an error text on failure.
support::Result<std::string> batch(const std::string& folder, const std::string& to, bool recursive, bool remove) {
  testing::internal::CaptureStdout();
  auto outcome = zip::extract_all_zips_in_folder(folder, to, recursive, remove);
  testing::internal::GetCapturedStdout();
  return outcome;
}

TEST(FindZipFiles, selects_by_content_in_listing_order_depth_first) {
  TempDir dir;
  write_file(dir.path() / "photo.dat", one_file_archive("p.txt", "p"));
  write_file(dir.path() / "fake.zip", "just text");
  fs::create_directories(dir.path() / "sub" / "deeper");
  write_file(dir.path() / "sub" / "inner.zip", one_file_archive("i.txt", "i"));
  write_file(dir.path() / "sub" / "deeper" / "deep.zip", one_file_archive("d.txt", "d"));
  write_file(dir.path() / "z.zip", one_file_archive("z.txt", "z"));

  // What the listing order makes of the same tree, depth first.
  std::vector<std::string> expected;
  // Recurses into each folder as soon as the listing reaches it, before its later siblings. It
  // skips fake.zip, whose name says archive but whose bytes are plain text, and keeps photo.dat
  // because its bytes are an archive.
  std::function<void(const fs::path&)> walk = [&](const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_directory())
        walk(entry.path());
      else if (entry.path().filename() != "fake.zip")
        expected.push_back(entry.path().string());
    }
  };
  walk(dir.path());

  std::vector<std::string> found;
  EXPECT_EQ(zip::find_zip_files(dir.path().string(), found, true), std::nullopt);
  EXPECT_EQ(found, expected);

  std::vector<std::string> flat;
  // Without recursion only the top-level photo.dat and z.zip qualify, so exactly two paths come
  // back.
  EXPECT_EQ(zip::find_zip_files(dir.path().string(), flat, false), std::nullopt);
  EXPECT_EQ(flat.size(), 2u);

  std::vector<std::string> none;
  // A path to a file rather than a folder gives no error and finds nothing.
  EXPECT_EQ(zip::find_zip_files(dir / "photo.dat", none, true), std::nullopt);
  EXPECT_TRUE(none.empty());
}

TEST(ExtractAllZipsInFolder, fails_before_extracting_when_there_is_nothing_to_do) {
  TempDir dir;
  write_file(dir.path() / "notes.txt", "no archive here");
  auto missing = batch(dir / "nowhere", dir / "out", false, false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "目录不存在: " + (dir / "nowhere"));
  // A folder with no archives and a path naming a plain file both give the same no-archive error,
  // not the missing-folder one.
  for (const std::string& folder : {dir.path().string(), dir / "notes.txt"}) {
    auto empty = batch(folder, dir / "out", true, false);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "目录中没有找到ZIP文件");
  }
  // None of the three refusals created the output folder.
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST(ExtractAllZipsInFolder, recursion_finds_subfolders_and_same_stems_share_a_subfolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "in" / "one");
  fs::create_directories(dir.path() / "in" / "two");
  write_file(dir.path() / "in" / "one" / "same.zip", one_file_archive("f.txt", "from one"));
  write_file(dir.path() / "in" / "two" / "same.zip", one_file_archive("f.txt", "from two"));

  // Both archives sit only in subfolders, so a flat search finds none and the call is refused.
  auto flat = batch(dir / "in", dir / "out", false, false);
  ASSERT_FALSE(flat);
  EXPECT_EQ(flat.error(), "目录中没有找到ZIP文件");

  auto deep = batch(dir / "in", dir / "out", true, false);
  ASSERT_TRUE(deep) << deep.error();
  EXPECT_EQ(deep.value(), "批量解压完成！成功: 2 个，失败: 0 个\n解压目录: " + (dir / "out"));
  std::vector<std::string> found;
  zip::find_zip_files(dir / "in", found, true);
  // Both archives unpack into out/same. Whichever one the recursive listing puts last is extracted
  // last, so its text is what f.txt must hold.
  std::string later = read_file(found.back()) == one_file_archive("f.txt", "from one") ? "from one" : "from two";
  EXPECT_EQ(read_file(dir.path() / "out" / "same" / "f.txt"), later);
}

TEST(ExtractAllZipsInFolder, a_damaged_archive_is_reported_and_kept_while_the_others_go) {
  TempDir dir;
  fs::create_directories(dir.path() / "in");
  write_file(dir.path() / "in" / "a.zip", one_file_archive("a.txt", "a"));
  std::string damaged = one_file_archive("b.txt", "b");
  // Overwrites the first byte of the central directory header signature, so the archive can't be
  // opened at all.
  damaged[damaged.find("PK\x01\x02")] = 'X';
  write_file(dir.path() / "in" / "b.zip", damaged);
  write_file(dir.path() / "in" / "c.zip", one_file_archive("c.txt", "c"));

  auto report = batch(dir / "in", dir / "out", false, true);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report.value(), "批量解压完成！成功: 2 个，失败: 1 个\n解压目录: " + (dir / "out") + "\n错误详情:\n" +
                                (dir / "in") + "/b.zip: 无效的ZIP文件格式: invalid central directory record 0");
  // With deletion on, the two archives that extracted are removed and the damaged one is kept.
  EXPECT_FALSE(fs::exists(dir.path() / "in" / "a.zip"));
  EXPECT_TRUE(fs::exists(dir.path() / "in" / "b.zip"));
  EXPECT_FALSE(fs::exists(dir.path() / "in" / "c.zip"));
  EXPECT_EQ(read_file(dir.path() / "out" / "c" / "c.txt"), "c");
}

// An archive whose entries did not all extract is not counted as extracted and is never deleted:
// it holds the only copy of what failed.
TEST(ExtractAllZipsInFolder, an_archive_with_a_failed_entry_is_a_failure_and_stays) {
  TempDir dir;
  fs::create_directories(dir.path() / "in");
  RawEntry bad = deflate_entry("bad.txt", sample_content(10000));
  // A wrong stored CRC makes only this entry fail after it decompresses; good.txt, added before
  // it, still extracts.
  bad.crc32 ^= 1;
  ZipWriter mixed;
  mixed.add(stored_entry("good.txt", "good"));
  mixed.add(bad);
  write_file(dir.path() / "in" / "mixed.zip", mixed.finish());

  auto report = batch(dir / "in", dir / "out", false, true);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(
      report.value(),
      "批量解压完成！成功: 0 个，失败: 1 个\n解压目录: " + (dir / "out") + "\n错误详情:\n" + (dir / "in") +
          "/mixed.zip: ⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个");
  EXPECT_TRUE(fs::exists(dir.path() / "in" / "mixed.zip"));
  EXPECT_EQ(read_file(dir.path() / "out" / "mixed" / "good.txt"), "good");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "mixed" / "bad.txt"));
}

}  // namespace
