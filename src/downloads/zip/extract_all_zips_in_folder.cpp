/*
 * Runs extract_archive on each archive the folder scan finds, always overwriting and always into a
 * per-archive subfolder, and gathers a batch report. A missing folder, a failed scan, no archives
 * or an extract_to that cannot be made ends the batch with an error before any archive is touched.
 * After that, a failing archive only adds to the failure count and the error details, and the
 * report is answered as a success even when every archive failed.
 */
#include "downloads/zip/extract_all_zips_in_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "downloads/zip/extract_zip_file.hpp"
#include "downloads/zip/find_zip_files.hpp"
#include "downloads/zip/remove_file.hpp"
#include "support/log.hpp"

namespace zip {

support::Result<std::string> extract_all_zips_in_folder(const std::string& folder_path, const std::string& extract_to,
                                                        bool recursive, bool delete_after_extract) {
  namespace fs = std::filesystem;
  using Report = support::Result<std::string>;
  std::error_code error;
  // An error while checking also reads as a missing folder, since exists answers false then.
  if (!fs::exists(folder_path, error)) return Report::fail("目录不存在: " + folder_path);
  support::log_line("📁 扫描目录中的ZIP文件: " + folder_path);
  std::vector<std::string> archives;
  if (auto failed = find_zip_files(folder_path, archives, recursive)) return Report::fail("扫描文件失败: " + *failed);
  if (archives.empty()) return Report::fail("目录中没有找到ZIP文件");
  support::log_line("找到 " + std::to_string(archives.size()) + " 个ZIP文件");
  // error is reused here; create_directories clears it on success, so only this call's failure is
  // tested.
  fs::create_directories(extract_to, error);
  if (error) return Report::fail("创建解压目录失败: " + error.message());

  std::int32_t succeeded = 0;
  std::int32_t failed = 0;
  std::vector<std::string> records;
  for (std::size_t i = 0; i < archives.size(); ++i) {
    const std::string& archive = archives[i];
    support::log_line("");
    support::log_line("[" + std::to_string(i + 1) + "/" + std::to_string(archives.size()) + "] 解压: " + archive);
    auto done = extract_archive(archive, extract_to, true, true);
    // An archive with failed entries is not extracted: it stays, and counts as a failure.
    if (!done || !done.value().complete) {
      // For a partial extraction the reason is its summary with the error count; for a refused
      // archive it is the error text.
      const std::string& why = done ? done.value().summary : done.error();
      support::log_line("❌ 解压失败: " + why);
      ++failed;
      records.push_back(archive + ": " + why);
      continue;
    }
    support::log_line("✅ " + done.value().summary);
    ++succeeded;
    // Deletion follows only a complete extraction, and a failed removal leaves the success count
    // as it is.
    if (delete_after_extract) {
      auto not_removed = remove_file(archive);
      support::log_line(not_removed ? "⚠️ 删除ZIP文件失败: " + *not_removed
                                    : std::string("🗑️ 已删除原始ZIP文件"));
    }
  }

  // With three archives and one failure this reads 成功: 2 个，失败: 1 个, followed by one "path: reason"
  // line under 错误详情.
  std::string report = "批量解压完成！成功: " + std::to_string(succeeded) + " 个，失败: " + std::to_string(failed) +
                       " 个\n" + "解压目录: " + extract_to;
  if (!records.empty()) {
    report += "\n错误详情:";
    for (const std::string& record : records) report += "\n" + record;
  }
  return Report::ok(report);
}

}  // namespace zip
