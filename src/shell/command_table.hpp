#pragma once

#include <vector>

#include "support/command.hpp"

namespace shell {

// The application's native commands, each subsystem's rows in turn.
const std::vector<support::CommandRow>& command_table();

}  // namespace shell
