#pragma once

#include <vector>

#include "support/command.hpp"

namespace cipher {

// The rows `encrypt_text` and `decrypt_text` of the native command table.
std::vector<support::CommandRow> commands();

}  // namespace cipher
