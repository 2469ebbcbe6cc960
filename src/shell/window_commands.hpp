#pragma once

#include <vector>

#include "support/command.hpp"

namespace shell {

// show_float_window, hide_float_window, toggle_float_window, update_float_position and
// set_macos_window_transparent.
std::vector<support::CommandRow> window_commands();

}  // namespace shell
