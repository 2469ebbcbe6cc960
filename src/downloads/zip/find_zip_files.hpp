#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zip {

// Appends the regular files under `folder` whose content starts with a ZIP signature, in listing
// order; with `recursive`, a subfolder's archives stand where the subfolder is met. A path that is
// not a folder appends nothing. The error is the system's text when a folder cannot be listed.
// Symbolic links to folders are not descended into, so a link cycle cannot recurse forever.
std::optional<std::string> find_zip_files(const std::string& folder, std::vector<std::string>& found, bool recursive);

}  // namespace zip
