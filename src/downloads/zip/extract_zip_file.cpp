/*
 * Unpacks one ZIP archive entry by entry into a target folder, counting extracted, skipped and
 * failed entries. extract_archive checks and opens the archive and makes the target folder. For
 * each entry it then opens a reader, skips names that leave the target, and hands directories to
 * extract_directory and files to place_file; a failing entry is recorded and the loop goes on. A
 * FolderCache shared across the loop keeps the last output folder open, so consecutive entries
 * into the same folder reuse its descriptor. The result carries the summary and whether no entry
 * failed; extract_zip_file keeps only the summary.
 */
#include "downloads/zip/extract_zip_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "downloads/zip/extract_file.hpp"
#include "downloads/zip/extraction_paths.hpp"
#include "downloads/zip/file_source.hpp"
#include "downloads/zip/output_folder.hpp"
#include "downloads/zip/zip_archive.hpp"
#include "downloads/zip/zip_signature.hpp"
#include "support/log.hpp"

namespace zip {
namespace {

namespace fs = std::filesystem;

// Running counts for one archive; errors holds one line per failed entry, and its size is the
// error count in the summary.
struct Tallies {
  std::int32_t extracted = 0;
  std::int32_t skipped = 0;
  std::vector<std::string> errors;
};

// For example, 5 extracted, 1 skipped and 2 errors give the warning headline, the counts, then
// "，错误: 2 个".
std::string summary_of(const Tallies& tallies) {
  std::string counts =
      "解压 " + std::to_string(tallies.extracted) + " 个文件，跳过 " + std::to_string(tallies.skipped) + " 个文件";
  if (tallies.errors.empty()) return "✅ 解压完成！" + counts;
  return "⚠️ 解压完成但有错误！" + counts + "，错误: " + std::to_string(tallies.errors.size()) + " 个";
}

// The folder an entry goes into, kept open for the entries that follow into the same one.
class FolderCache {
 public:
  explicit FolderCache(fs::path target) : target_(std::move(target)) {}

  // Reopens only when parts differ from the last call, so the descriptor answered may change on
  // the next call with other parts.
  support::Result<int> open(const std::vector<std::string>& parts) {
    if (!folder_ || parts != parts_) {
      // The old folder is dropped first, so a failed open leaves the cache empty and the next call
      // tries again, even with the same parts.
      folder_.reset();
      auto opened = OutputFolder::open(target_, parts);
      if (!opened) return support::Result<int>::fail(opened.error());
      folder_.emplace(std::move(opened.value()));
      parts_ = parts;
    }
    return support::Result<int>::ok(folder_->fd());
  }

 private:
  fs::path target_;
  std::optional<OutputFolder> folder_;
  std::vector<std::string> parts_;
};

// Where the entry lands as it is written, its ".." steps taken by name: x/../b.txt is b.txt even when
// there is no x, so the test for an existing file looks at the file the entry would replace.
fs::path landing_of(const fs::path& target, const std::string& name) {
  fs::path landing = target;
  for (const std::string& part : name_components(name)) landing /= part;
  return landing;
}

void extract_directory(const std::string& name, const fs::path& output, FolderCache& folders, Tallies& tallies) {
  // Anything already at the landing path counts as skipped, and no folder is opened for it.
  if (something_exists(output)) {
    ++tallies.skipped;
    return;
  }
  // Opening through the cache leaves this folder ready for the files that follow into it.
  auto created = folders.open(name_components(name));
  if (!created) {
    tallies.errors.push_back("目录 " + name + ": 创建失败 - " + created.error());
    return;
  }
  ++tallies.extracted;
}

// Places one file entry; an entry that cannot be placed is its own error, the next ones go on.
std::optional<std::string> place_file(EntryReader& reader, const fs::path& output, FolderCache& folders) {
  std::vector<std::string> parts = name_components(reader.name());
  // A name with no components has no file part, so it is refused with the text of EISDIR.
  if (parts.empty()) return "创建文件 " + output.string() + " 失败: " + std::strerror(EISDIR);
  // The last component is the file name; the rest name its folder below the target.
  const std::string file_name = std::move(parts.back());
  parts.pop_back();
  auto folder = folders.open(parts);
  if (!folder) return "创建父目录失败: " + folder.error();
  return extract_file(reader, folder.value(), file_name, output.string());
}

}  // namespace

support::Result<Extraction> extract_archive(const std::string& zip_path, const std::string& extract_to, bool overwrite,
                                            bool create_subdir) {
  using Done = support::Result<Extraction>;
  std::error_code error;
  // An error while checking also reads as a missing archive.
  if (!fs::exists(zip_path, error)) return Done::fail("ZIP文件不存在: " + zip_path);
  if (!is_zip_file(zip_path)) return Done::fail("不是有效的ZIP文件: " + zip_path);
  support::log_line("开始解压ZIP文件: " + zip_path);

  auto source = FileSource::open(zip_path);
  if (!source) return Done::fail("无法打开ZIP文件: " + source.error());
  auto opened = ZipArchive::open(std::move(source.value()));
  if (!opened) return Done::fail("无效的ZIP文件格式: " + opened.error());
  ZipArchive& archive = opened.value();
  support::log_line("ZIP文件包含 " + std::to_string(archive.size()) + " 个条目");

  // Made before any entry is read, so this folder stays even when every entry fails.
  fs::path target = target_folder(zip_path, extract_to, create_subdir);
  fs::create_directories(target, error);
  if (error) return Done::fail("无法创建目录 " + target.string() + ": " + error.message());

  Tallies tallies;
  FolderCache folders(target);
  for (std::size_t index = 0; index < archive.size(); ++index) {
    // A failing entry is named by its index, since no reader gives its name.
    auto entry = archive.open_entry(index);
    if (!entry) {
      tallies.errors.push_back("条目 " + std::to_string(index) + ": 读取失败 - " + entry.error());
      continue;
    }
    EntryReader& reader = *entry.value();
    const std::string& name = reader.name();
    // Such names count as skipped, not as errors, so they do not make the extraction incomplete.
    if (leaves_target(name)) {
      ++tallies.skipped;
      continue;
    }
    // output only names the file in messages; the file itself is placed by the components of its
    // name through the open folder.
    fs::path output = target / name;
    const fs::path landing = landing_of(target, name);
    if (reader.is_directory()) {
      extract_directory(name, landing, folders, tallies);
      continue;
    }
    // With overwrite off, anything at the landing path keeps the entry out; with it on,
    // extract_file replaces what is there by rename.
    if (!overwrite && something_exists(landing)) {
      ++tallies.skipped;
      continue;
    }
    if (auto failed = place_file(reader, output, folders)) {
      tallies.errors.push_back("文件 " + name + ": 解压失败 - " + *failed);
      continue;
    }
    ++tallies.extracted;
  }

  std::string summary = summary_of(tallies);
  support::log_line(summary);
  if (!tallies.errors.empty()) {
    support::log_line("详细错误:");
    for (const std::string& record : tallies.errors) support::log_line("  - " + record);
  }
  // complete is true only when no entry failed; skipped entries do not count against it.
  return Done::ok(Extraction{summary, tallies.errors.empty()});
}

support::Result<std::string> extract_zip_file(const std::string& zip_path, const std::string& extract_to,
                                              bool overwrite, bool create_subdir) {
  // Callers that need to know whether every entry succeeded use extract_archive instead.
  auto done = extract_archive(zip_path, extract_to, overwrite, create_subdir);
  if (!done) return support::Result<std::string>::fail(done.error());
  return support::Result<std::string>::ok(std::move(done.value().summary));
}

}  // namespace zip
