#include "downloads/zip/extract_zip_file.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "downloads/zip/extract_file.hpp"
#include "downloads/zip/extraction_paths.hpp"
#include "downloads/zip/file_source.hpp"
#include "downloads/zip/zip_archive.hpp"
#include "downloads/zip/zip_signature.hpp"
#include "support/log.hpp"

namespace zip {
namespace {

namespace fs = std::filesystem;
using Summary = support::Result<std::string>;

struct Tallies {
  std::int32_t extracted = 0;
  std::int32_t skipped = 0;
  std::vector<std::string> errors;
};

std::string summary_of(const Tallies& tallies) {
  std::string counts = "解压 " + std::to_string(tallies.extracted) + " 个文件，跳过 " + std::to_string(tallies.skipped) + " 个文件";
  if (tallies.errors.empty()) return "✅ 解压完成！" + counts;
  return "⚠️ 解压完成但有错误！" + counts + "，错误: " + std::to_string(tallies.errors.size()) + " 个";
}

void extract_directory(const std::string& name, const fs::path& output, Tallies& tallies) {
  if (something_exists(output)) {
    ++tallies.skipped;
    return;
  }
  std::error_code error;
  fs::create_directories(output, error);
  if (error) {
    tallies.errors.push_back("目录 " + name + ": 创建失败 - " + error.message());
    return;
  }
  ++tallies.extracted;
}

}  // namespace

Summary extract_zip_file(const std::string& zip_path, const std::string& extract_to, bool overwrite, bool create_subdir) {
  std::error_code error;
  if (!fs::exists(zip_path, error)) return Summary::fail("ZIP文件不存在: " + zip_path);
  if (!is_zip_file(zip_path)) return Summary::fail("不是有效的ZIP文件: " + zip_path);
  support::log_line("开始解压ZIP文件: " + zip_path);

  auto source = FileSource::open(zip_path);
  if (!source) return Summary::fail("无法打开ZIP文件: " + source.error());
  auto opened = ZipArchive::open(std::move(source.value()));
  if (!opened) return Summary::fail("无效的ZIP文件格式: " + opened.error());
  ZipArchive& archive = opened.value();
  support::log_line("ZIP文件包含 " + std::to_string(archive.size()) + " 个条目");

  fs::path target = target_folder(zip_path, extract_to, create_subdir);
  fs::create_directories(target, error);
  if (error) return Summary::fail("无法创建目录 " + target.string() + ": " + error.message());

  Tallies tallies;
  for (std::size_t index = 0; index < archive.size(); ++index) {
    auto entry = archive.open_entry(index);
    if (!entry) {
      tallies.errors.push_back("条目 " + std::to_string(index) + ": 读取失败 - " + entry.error());
      continue;
    }
    EntryReader& reader = *entry.value();
    const std::string& name = reader.name();
    if (leaves_target(name)) {
      ++tallies.skipped;
      continue;
    }
    fs::path output = target / name;
    if (reader.is_directory()) {
      extract_directory(name, output, tallies);
      continue;
    }
    if (!overwrite && something_exists(output)) {
      ++tallies.skipped;
      continue;
    }
    fs::path parent = output.parent_path();
    if (!parent.empty() && !something_exists(parent)) {
      fs::create_directories(parent, error);
      if (error) return Summary::fail("创建父目录失败: " + error.message());
    }
    if (auto failed = extract_file(reader, output.string())) {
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
  return Summary::ok(summary);
}

}  // namespace zip
