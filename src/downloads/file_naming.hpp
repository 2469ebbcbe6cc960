#pragma once

#include <string>
#include <utility>

namespace downloads {

// The name a download gets from its address: the last path segment before any query, unchanged;
// "download_" + a fresh UUID when the address ends in "/". Never empty.
std::string extract_filename(const std::string& url);

// (stem, extension) of the name's last component; the extension keeps its leading "." or is empty.
std::pair<std::string, std::string> split_filename(const std::string& name);

// True when the name stays inside the folder it is joined to: one component, not "." or "..".
bool is_single_file_name(const std::string& name);

}  // namespace downloads
