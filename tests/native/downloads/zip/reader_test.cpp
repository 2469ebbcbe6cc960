/*
 * Checks the ZIP reader against archives made by outside tools and archives built by ZipWriter. A
 * parameterized table runs each compression method, and the Zip64 and data-descriptor layouts,
 * through the same three-entry check. Further tests cover name decoding, entries refused one at a
 * time while others still read, damaged or truncated entry data, broken directory records, and
 * empty or stub-prefixed archives. Reading goes through read_all_bytes, so a per-entry failure
 * shows as that entry's error and only directory failures fail the whole read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "downloads/zip/central_directory.hpp"
#include "downloads/zip/memory_source.hpp"
#include "fixtures.hpp"
#include "read_all.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;

std::string tool_archive(const std::string& name) { return read_file(tool_fixtures().path() / name); }

// The three entries every method archive holds, written by our own writer.
std::string own_archive(const std::function<RawEntry(const std::string&, const std::string&)>& make, bool zip64 = false,
                        bool descriptor = false) {
  ZipWriter writer;
  // Each entry is a copy, so setting data_descriptor leaves what make returned untouched; folder/
  // below is always stored without a descriptor.
  for (auto entry : {make("data.bin", fixture_content()), make("empty.txt", "")}) {
    entry.data_descriptor = descriptor;
    writer.add(entry);
  }
  writer.add(stored_entry("folder/", ""));
  return writer.finish(zip64);
}

struct MethodCase {
  const char* label;
  std::uint16_t method;
  std::function<std::string()> archive;
};

// Lets gtest print a case by its label rather than its raw bytes.
void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.label; }

class MethodTable : public testing::TestWithParam<MethodCase> {};

TEST_P(MethodTable, every_entry_reads_back_with_its_content_and_crc) {
  std::string archive = GetParam().archive();
  zip::MemorySource source(std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()));
  // The central directory is checked on its own first, so a wrong method or CRC is reported apart
  // from decoding failures.
  auto directory = zip::read_central_directory(source);
  ASSERT_TRUE(directory) << directory.error();
  ASSERT_EQ(directory.value().size(), 3u);
  EXPECT_EQ(directory.value()[0].method, GetParam().method);
  EXPECT_EQ(directory.value()[0].crc32, crc32_of(fixture_content()));

  auto entries = read_all_bytes(archive);
  ASSERT_TRUE(entries) << entries.error();
  const auto& read = entries.value();
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].name, "data.bin");
  EXPECT_EQ(read[0].error, "");
  // EXPECT_TRUE rather than EXPECT_EQ keeps a mismatch from printing the whole fixture content;
  // only its size is shown.
  EXPECT_TRUE(read[0].content == fixture_content()) << "content differs, " << read[0].content.size() << " bytes";
  EXPECT_EQ(read[1].name, "empty.txt");
  EXPECT_EQ(read[1].error, "");
  EXPECT_EQ(read[1].content, "");
  EXPECT_EQ(read[2].name, "folder/");
  EXPECT_TRUE(read[2].directory);
}

// Each case builds its archive lazily inside the test; the final lambda turns the label into the
// test name.
INSTANTIATE_TEST_SUITE_P(
    Methods, MethodTable,
    testing::Values(
        MethodCase{"python_stored", 0, [] { return tool_archive("stored.zip"); }},
        MethodCase{"python_deflate", 8, [] { return tool_archive("deflate.zip"); }},
        MethodCase{"python_bzip2", 12, [] { return tool_archive("bzip2.zip"); }},
        MethodCase{"python_lzma_with_end_marker", 14, [] { return tool_archive("lzma.zip"); }},
        MethodCase{"sevenzip_deflate64", 9, [] { return tool_archive("deflate64.zip"); }},
        MethodCase{"lzma_without_end_marker", 14,
                   [] { return own_archive([](auto& n, auto& c) { return lzma_entry(n, c, false); }); }},
        MethodCase{"lzma_with_end_marker", 14,
                   [] { return own_archive([](auto& n, auto& c) { return lzma_entry(n, c, true); }); }},
        MethodCase{"zstd_93", 93, [] { return own_archive([](auto& n, auto& c) { return zstd_entry(n, c, 93); }); }},
        MethodCase{"zstd_20", 20, [] { return own_archive([](auto& n, auto& c) { return zstd_entry(n, c, 20); }); }},
        MethodCase{"zstd_three_frames", 93,
                   [] { return own_archive([](auto& n, auto& c) { return zstd_entry(n, c, 93, 3); }); }},
        MethodCase{"zstd_window_smaller_than_the_content", 93,
                   [] { return own_archive([](auto& n, auto& c) { return zstd_streamed_entry(n, c, 17); }); }},
        MethodCase{"deflate_data_descriptors", 8, [] { return own_archive(deflate_entry, false, true); }},
        MethodCase{"zip64_records", 8, [] { return own_archive(deflate_entry, true); }},
        MethodCase{"zip64_data_descriptors", 93,
                   [] { return own_archive([](auto& n, auto& c) { return zstd_entry(n, c); }, true, true); }}),
    [](const testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.label); });

TEST(ZipReader, names_are_cp437_without_the_utf8_flag_and_utf8_with_it) {
  ZipWriter writer;
  // Without the UTF-8 flag the name bytes go through CP437, which yields the name expected below.
  writer.add(stored_entry("\x80\x81\xE1 \xB0.txt", "a"));
  RawEntry utf8 = stored_entry("定制/图片.png", "b");
  utf8.flags = 0x0800;
  writer.add(utf8);
  // The UTF-8 flag is set but the bytes are not valid UTF-8, so only this entry is refused.
  RawEntry bad = stored_entry("\xC3\x28.txt", "c");
  bad.flags = 0x0800;
  writer.add(bad);
  // The explicit length keeps the embedded NUL, where the plain char* constructor would stop.
  writer.add(stored_entry(std::string("a\0b.txt", 7), "d"));
  auto read = read_all_bytes(writer.finish());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value()[0].name, "Çüß ░.txt");
  EXPECT_EQ(read.value()[1].name, "定制/图片.png");
  EXPECT_EQ(read.value()[2].error, "entry name is not valid UTF-8");
  EXPECT_EQ(read.value()[3].error, "entry name contains a NUL byte");
}

TEST(ZipReader, refuses_single_entries_and_reads_the_others) {
  ZipWriter writer;
  RawEntry encrypted = stored_entry("secret.txt", "xxxxxxxxxxxx");
  // The flags alone mark this entry encrypted; its data is plain stored bytes.
  encrypted.flags = 0x0001;
  writer.add(encrypted);
  RawEntry imploded = stored_entry("old.txt", "yy");
  imploded.method = 6;
  writer.add(imploded);
  writer.add(stored_entry("fine.txt", "fine"));
  auto read = read_all_bytes(writer.finish());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value()[0].error, "encrypted entries are not supported");
  EXPECT_EQ(read.value()[1].error, "unsupported compression method 6");
  EXPECT_EQ(read.value()[2].content, "fine");
}

TEST(ZipReader, damaged_entry_data_is_reported_when_read) {
  std::string content = sample_content(200 * 1024);
  RawEntry truncated = deflate_entry("cut.bin", content);
  // Halving the compressed bytes leaves the deflate stream without its end.
  truncated.stored.resize(truncated.stored.size() / 2);
  RawEntry wrong_crc = deflate_entry("crc.bin", content);
  wrong_crc.crc32 ^= 1;
  RawEntry too_long = stored_entry("long.bin", content);
  // The recorded size is one less than the data, so the reader finds bytes past it; the next case
  // records one more than there is.
  too_long.size -= 1;
  RawEntry too_short = stored_entry("short.bin", content);
  too_short.size += 1;
  RawEntry bad_zstd = zstd_entry("zstd.bin", content);
  // Flipping one byte mid-frame breaks the zstd data; the message comes from the decoder, so only
  // its presence is checked.
  bad_zstd.stored[bad_zstd.stored.size() / 2] ^= 0x55;
  ZipWriter writer;
  for (const auto& entry : {truncated, wrong_crc, too_long, too_short, bad_zstd}) writer.add(entry);
  auto read = read_all_bytes(writer.finish());
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value()[0].error, "unexpected end of compressed data");
  EXPECT_EQ(read.value()[1].error, "CRC-32 mismatch");
  EXPECT_EQ(read.value()[2].error, "entry data is longer than its recorded size");
  EXPECT_EQ(read.value()[3].error, "entry data is shorter than its recorded size");
  EXPECT_NE(read.value()[4].error, "");
}

TEST(ZipReader, truncated_streams_of_every_method_fail_instead_of_ending_early) {
  std::string content = sample_content(300 * 1024, 3);
  std::vector<RawEntry> entries = {deflate_entry("d", content), zstd_entry("z", content),
                                   lzma_entry("l", content, true), lzma_entry("n", content, false)};
  for (RawEntry entry : entries) {
    // Keeping three quarters of each stream cuts it mid-data; every method must report an error
    // rather than return a short entry with no error.
    entry.stored.resize(entry.stored.size() * 3 / 4);
    ZipWriter writer;
    writer.add(entry);
    auto read = read_all_bytes(writer.finish());
    ASSERT_TRUE(read);
    EXPECT_NE(read.value()[0].error, "") << entry.name;
  }
}

TEST(ZipReader, a_damaged_local_header_refuses_that_entry) {
  ZipWriter writer;
  writer.add(stored_entry("a.txt", "a"));
  std::string archive = writer.finish();
  // Only the local header signature is spoiled; the central directory still reads, so the archive
  // opens and just this entry fails.
  archive[0] = 'X';
  auto read = read_all_bytes(archive);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value()[0].error, "invalid local file header");
}

TEST(ZipReader, directory_failures_name_what_is_wrong) {
  ZipWriter writer;
  writer.add(stored_entry("a.txt", "a"));
  std::string good = writer.finish();
  std::string broken_record = good;
  // Spoils the first byte of the only central directory record's signature.
  broken_record[good.find("PK\x01\x02")] = 'X';
  // Dropping the last five bytes leaves the end record incomplete, so it is not found.
  std::string cut = good.substr(0, good.size() - 5);
  struct Case {
    std::string archive;
    std::string error;
  };
  for (const Case& c :
       {Case{"PK\x07\x08 just some text that is long enough", "end of central directory record not found"},
        Case{broken_record, "invalid central directory record 0"},
        Case{cut, "end of central directory record not found"}}) {
    auto read = read_all_bytes(c.archive);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(ZipReader, empty_archives_and_archives_behind_a_stub_read) {
  // An end record signature followed by 18 zero bytes: no entries, and a zero-size directory at
  // offset 0.
  auto empty = read_all_bytes(std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty.value().empty());

  ZipWriter writer;
  writer.add(deflate_entry("inside.txt", "behind a self-extractor"));
  // The 1000-byte prefix shifts every record while the recorded offsets still count from the
  // writer's output, so the reader has to find the entry despite that gap.
  auto stubbed = read_all_bytes(std::string(1000, 'S') + writer.finish());
  ASSERT_TRUE(stubbed) << stubbed.error();
  EXPECT_EQ(stubbed.value()[0].content, "behind a self-extractor");
}

}  // namespace
