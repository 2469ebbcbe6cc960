#pragma once

#include <string>

#include "support/result.hpp"

namespace platform {

// Writes a temporary file beside `path`, syncs it and renames it over, so a crash never
// leaves a half-written file. The error text says what failed.
support::Result<bool> write_file_atomically(const std::string& path, const std::string& contents);

}  // namespace platform
