/*
 * Walks one folder, checks each regular file's content, and with `recursive` descends depth first;
 * the first listing error in any folder ends the whole walk and is returned.
 */
#include "downloads/zip/find_zip_files.hpp"

#include <filesystem>

#include "downloads/zip/zip_signature.hpp"

namespace zip {

std::optional<std::string> find_zip_files(const std::string& folder, std::vector<std::string>& found, bool recursive) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return std::nullopt;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    std::error_code type_error;
    std::string path = at->path().string();
    // symlink_status keeps a link to a folder from being taken as a folder.
    if (recursive && at->symlink_status(type_error).type() == fs::file_type::directory) {
      if (auto failed = find_zip_files(path, found, recursive)) return failed;
    } else if (at->is_regular_file(type_error) && is_zip_file(path)) {
      found.push_back(std::move(path));
    }
  }
  if (error) return error.message();
  return std::nullopt;
}

}  // namespace zip
