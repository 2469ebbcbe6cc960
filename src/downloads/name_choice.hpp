#pragma once

#include <functional>
#include <optional>
#include <string>

namespace downloads {

struct NameChoice {
  std::string name;  // the name itself or stem + "(n)" + extension
  std::string path;  // the save folder joined with `name`
  bool renamed = false;
};

// The first of `name`, then its suffixes (1) to (99), whose path neither exists on disk (anything there,
// following links, counts) nor is held by a task (`held`). Nothing when all one hundred are taken.
// Looks at the disk: keep it off the asynchronous runtime's workers.
std::optional<NameChoice> choose_free_name(const std::string& save_dir, const std::string& name,
                                           const std::function<bool(const std::string& path)>& held);

}  // namespace downloads
