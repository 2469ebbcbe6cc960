#pragma once

#include <vector>

#include "support/command.hpp"

namespace shell {

// open_file_in_directory (sync) and delete_file_safe (task), in command-table order.
std::vector<support::CommandRow> file_commands();

}  // namespace shell
