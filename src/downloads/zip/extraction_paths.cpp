/*
 * Turns archive and entry names into filesystem answers: the folder an archive unpacks into,
 * whether an entry name climbs out of that folder, and whether a path is already taken. The three
 * functions share no state and can be called in any order.
 */
#include "downloads/zip/extraction_paths.hpp"

#include <string_view>

#include "support/utf8.hpp"

namespace zip {

std::filesystem::path target_folder(const std::string& zip_path, const std::string& extract_to, bool create_subdir) {
  std::filesystem::path base(extract_to);
  if (!create_subdir) return base;
  std::filesystem::path archive(zip_path);
  std::string stem = archive.has_filename() ? archive.stem().string() : std::string();
  // A stem of "." or ".." would put the output in `extract_to` itself or its parent, so those fall
  // back to the fixed name too.
  if (stem.empty() || stem == "." || stem == ".." || !support::is_valid_utf8(stem)) stem = "extracted";
  return base / stem;
}

bool leaves_target(const std::string& entry_name) {
  if (!entry_name.empty() && entry_name.front() == '/') return true;
  long depth = 0;
  std::string_view rest(entry_name);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Empty and "." components leave the depth alone, so "a//./b" counts as "a/b"; "a/../b" ends
    // at depth 1 and stays inside, while "a/../../b" reaches -1 at its second ".." and leaves.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (--depth < 0) return true;
    } else {
      ++depth;
    }
  }
  return false;
}

bool something_exists(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::symlink_status(path, error);
  // symlink_status looks at a link itself rather than its target; an error in getting the status
  // counts as nothing being there.
  return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace zip
