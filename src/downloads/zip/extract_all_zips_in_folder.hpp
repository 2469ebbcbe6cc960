#pragma once

#include <string>

#include "support/result.hpp"

namespace zip {

// Unpacks every ZIP archive found in the folder (and with `recursive` its subfolders) into its own
// subfolder of `extract_to`, rewriting existing files, and answers the batch report. Blocks until done.
support::Result<std::string> extract_all_zips_in_folder(const std::string& folder_path, const std::string& extract_to,
                                                        bool recursive, bool delete_after_extract);

}  // namespace zip
