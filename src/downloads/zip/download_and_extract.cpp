/*
 * Chains the three steps of download-then-extract: the URL is saved under a name taken from its
 * address, checked for the ZIP signature, then unpacked into a subfolder of extract_to. Any step's
 * failure ends the run with that step's error text, and the saved file stays on disk whenever
 * extraction fails or is partial.
 */
#include "downloads/zip/download_and_extract.hpp"

#include "downloads/file_naming.hpp"
#include "downloads/zip/download_to_file.hpp"
#include "downloads/zip/extract_zip_file.hpp"
#include "downloads/zip/zip_signature.hpp"
#include "support/log.hpp"
#include "support/url_for_log.hpp"

namespace zip {

support::Result<std::string> download_and_extract(const std::string& url, const std::string& download_dir,
                                                  const std::string& extract_to, bool delete_zip_after_extract,
                                                  bool overwrite_files, downloads::DownloadManager& tasks,
                                                  std::chrono::seconds stall_limit) {
  using Report = support::Result<std::string>;
  support::log_line("🔄 开始下载并自动解压: " + support::url_for_log(url));
  auto saved = download_to_file(url, download_dir, downloads::extract_filename(url), stall_limit, tasks);
  if (!saved) return Report::fail(saved.error());
  const WrittenFile& archive = saved.value();
  support::log_line("✅ 文件下载完成: " + archive.path);
  // A file without the signature is left where it was saved; only the error names it.
  if (!is_zip_file(archive.path)) return Report::fail("下载的文件不是ZIP格式: " + archive.name);
  support::log_line("📦 开始解压ZIP文件...");
  // The last argument asks for the subfolder of extract_to that the header promises.
  auto done = extract_archive(archive.path, extract_to, overwrite_files, true);
  if (!done) return Report::fail(done.error());
  const Extraction& extraction = done.value();
  // Only a whole extraction lets the archive go: it is the only copy of the entries that failed.
  if (delete_zip_after_extract && extraction.complete) {
    auto not_removed = remove_written_file(archive);
    // A failed removal is only logged, because the extraction itself succeeded and the report
    // stays a success.
    support::log_line(not_removed ? "⚠️ 删除ZIP文件失败: " + *not_removed + " (可忽略)"
                                  : std::string("🗑️ 已删除原始ZIP文件"));
  } else if (delete_zip_after_extract) {
    support::log_line("⚠️ 有条目解压失败，保留ZIP文件: " + archive.path);
  }
  // The summary holds the counts of extracted and skipped entries.
  return Report::ok("下载并解压完成！\n" + extraction.summary);
}

}  // namespace zip
