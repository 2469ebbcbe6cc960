#pragma once

#include <chrono>
#include <string>

#include "downloads/zip/written_file.hpp"
#include "support/result.hpp"

namespace zip {

// Fetches `url` through downloads::HttpClient (one GET, redirects followed) and saves the whole body in
// `folder` under the first free one of `file_name` and its numbered suffixes, once the body is complete;
// nothing there is replaced and no name a download task holds is taken. The folder is created only after a 2xx answer.
// A transfer that receives nothing for `stall_limit` fails. Answers the saved file, or the full error text of
// download-then-extract for the failed step. Blocks its calling thread.
support::Result<WrittenFile> download_to_file(const std::string& url, const std::string& folder,
                                              const std::string& file_name, std::chrono::seconds stall_limit,
                                              downloads::DownloadManager& tasks);

}  // namespace zip
