#pragma once

#include <string>

#include "support/result.hpp"

namespace platform {

// The whole contents of a regular file. Anything else (a FIFO, a device, a socket, a folder) is refused
// without waiting on it.
support::Result<std::string> read_regular_file(const std::string& path);

}  // namespace platform
