#pragma once

#include <chrono>
#include <string>

#include "support/result.hpp"

namespace zip {

// Fetches `url` with one plain GET (redirects followed) and saves the whole body as
// `folder`/`file_name`, replacing a file of that name only once the body is complete. The folder
// is created only after a 2xx answer. A transfer that receives nothing for `stall_limit` fails.
// Answers the saved path, or the full error text of download-then-extract for the failed step.
support::Result<std::string> download_to_file(const std::string& url, const std::string& folder, const std::string& file_name,
                                              std::chrono::seconds stall_limit);

}  // namespace zip
