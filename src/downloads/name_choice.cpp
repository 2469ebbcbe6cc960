/*
 * Picks a file name by offering candidates in a fixed order to a caller's test, and checks whether
 * anything already exists at a path.
 */
#include "downloads/name_choice.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "downloads/file_naming.hpp"

namespace downloads {
namespace {

constexpr int max_rename_attempts = 100;

}  // namespace

std::optional<NameChoice> first_taken_name(const std::string& save_dir, const std::string& name,
                                           const std::function<bool(const NameChoice&)>& take) {
  const auto [stem, extension] = split_filename(name);
  NameChoice choice{name, (std::filesystem::path(save_dir) / name).string(), false};
  for (int counter = 1;; ++counter) {
    if (take(choice)) return choice;
    // The limit is checked before renaming, so exactly 100 names are offered: the original, then
    // counters 1 to 99.
    if (counter >= max_rename_attempts) return std::nullopt;
    // The suffix goes before the extension: "a.txt" is followed by "a(1).txt" through "a(99).txt".
    choice.name = stem + "(" + std::to_string(counter) + ")" + extension;
    choice.path = (std::filesystem::path(save_dir) / choice.name).string();
    choice.renamed = true;
  }
}

bool exists_on_disk(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace downloads
