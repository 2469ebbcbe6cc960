#pragma once

#include <optional>
#include <string>

namespace zip {

// Deletes one file; the system's error text when that fails (a missing file included).
std::optional<std::string> remove_file(const std::string& path);

}  // namespace zip
