#pragma once

#include <string>
#include <vector>

#include "downloads/zip/zip_archive.hpp"

namespace ziptest {

// What reading one entry to its end came to.
struct EntryOutcome {
  std::string name;
  bool directory = false;
  std::string content;
  std::string error;  // why it could not be opened or read to its end, or empty
};

// Opens and reads every entry of the archive; the outer error is the directory's.
support::Result<std::vector<EntryOutcome>> read_all(std::unique_ptr<zip::ByteSource> source);
support::Result<std::vector<EntryOutcome>> read_all_bytes(const std::string& archive);
support::Result<std::vector<EntryOutcome>> read_all_file(const std::string& path);

}  // namespace ziptest
