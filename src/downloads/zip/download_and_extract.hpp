#pragma once

#include <chrono>
#include <string>

#include "downloads/download_manager.hpp"
#include "support/result.hpp"

namespace zip {

// How long a download may go without receiving a byte before it is given up.
inline constexpr std::chrono::seconds kDownloadStallLimit{30};

// Downloads the URL into `download_dir` under the first free one of the name its address gives (never
// one of the download tasks' names),
// unpacks it into a subfolder of `extract_to` and answers the report; the archive is deleted (when
// asked) only after every entry extracted. Blocks until done.
support::Result<std::string> download_and_extract(const std::string& url, const std::string& download_dir,
                                                  const std::string& extract_to, bool delete_zip_after_extract,
                                                  bool overwrite_files, downloads::DownloadManager& tasks,
                                                  std::chrono::seconds stall_limit = kDownloadStallLimit);

}  // namespace zip
