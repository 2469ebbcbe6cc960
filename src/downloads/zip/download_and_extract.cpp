#include "downloads/zip/download_and_extract.hpp"

#include "downloads/file_naming.hpp"
#include "downloads/zip/download_to_file.hpp"
#include "downloads/zip/extract_zip_file.hpp"
#include "downloads/zip/remove_file.hpp"
#include "downloads/zip/zip_signature.hpp"
#include "support/log.hpp"

namespace zip {

support::Result<std::string> download_and_extract(const std::string& url, const std::string& download_dir,
                                                  const std::string& extract_to, bool delete_zip_after_extract,
                                                  bool overwrite_files, std::chrono::seconds stall_limit) {
  using Report = support::Result<std::string>;
  support::log_line("🔄 开始下载并自动解压: " + url);
  std::string file_name = downloads::extract_filename(url);
  auto saved = download_to_file(url, download_dir, file_name, stall_limit);
  if (!saved) return Report::fail(saved.error());
  const std::string& archive = saved.value();
  support::log_line("✅ 文件下载完成: " + archive);
  if (!is_zip_file(archive)) return Report::fail("下载的文件不是ZIP格式: " + file_name);
  support::log_line("📦 开始解压ZIP文件...");
  auto summary = extract_zip_file(archive, extract_to, overwrite_files, true);
  if (!summary) return summary;
  if (delete_zip_after_extract) {
    auto not_removed = remove_file(archive);
    support::log_line(not_removed ? "⚠️ 删除ZIP文件失败: " + *not_removed + " (可忽略)" : std::string("🗑️ 已删除原始ZIP文件"));
  }
  return Report::ok("下载并解压完成！\n" + summary.value());
}

}  // namespace zip
