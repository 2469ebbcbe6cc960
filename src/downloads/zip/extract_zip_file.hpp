#pragma once

#include <string>

#include "support/result.hpp"

namespace zip {

// What one archive's extraction came to.
struct Extraction {
  std::string summary;
  bool complete = false;  // every entry without an error: only then may the archive go
};

// extract_zip_file, also telling whether every entry extracted without an error.
support::Result<Extraction> extract_archive(const std::string& zip_path, const std::string& extract_to, bool overwrite,
                                            bool create_subdir);

// Unpacks every entry of the archive into the target folder and answers the one-line summary of
// what was extracted, skipped and failed; only a failure that stops the whole call is an error.
// Blocks until done.
support::Result<std::string> extract_zip_file(const std::string& zip_path, const std::string& extract_to,
                                              bool overwrite, bool create_subdir);

}  // namespace zip
