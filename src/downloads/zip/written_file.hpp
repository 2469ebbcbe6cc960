#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "downloads/download_manager.hpp"
#include "support/result.hpp"

namespace zip {

// A file this program wrote, as it stands on disk.
struct WrittenFile {
  std::string path;
  std::string name;  // the name it was given in its folder
  dev_t device = 0;
  ino_t inode = 0;
};

// Gives the finished file `hidden` in `folder` the first free one of `name` and its suffixes (1)
// to (99) by the download tasks' rule: never a name a task holds, and it never replaces anything
// that is there. The error text when every name is taken or the file cannot be moved.
support::Result<WrittenFile> place_under_free_name(const std::string& hidden, const std::string& folder,
                                                   const std::string& name, downloads::DownloadManager& tasks);

// Deletes the file only while it is still the one that was written; the error text otherwise.
std::optional<std::string> remove_written_file(const WrittenFile& file);

}  // namespace zip
