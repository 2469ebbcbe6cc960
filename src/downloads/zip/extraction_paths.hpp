#pragma once

#include <filesystem>
#include <string>

namespace zip {

// `extract_to` itself, or with `create_subdir` the folder named for the archive's file stem there
// ("extracted" when the archive path has no file name or its stem is not valid UTF-8).
std::filesystem::path target_folder(const std::string& zip_path, const std::string& extract_to, bool create_subdir);

// True when the entry name is absolute or one of its ".." components climbs above the folder it
// is joined to.
bool leaves_target(const std::string& entry_name);

// True when anything at all is at the path, a dangling symbolic link included.
bool something_exists(const std::filesystem::path& path);

}  // namespace zip
