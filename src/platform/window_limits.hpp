#pragma once

#include <vector>

#include "platform/monitors.hpp"

namespace platform {

// What a screen can hold, in logical pixels. Sizes beyond the desktop ask X and the webview for surfaces
// they cannot make (a window 1e9 pixels wide took the application down); places beyond X's 16-bit
// coordinates wrap around.
struct WindowLimits {
  double largest_width = 0;
  double largest_height = 0;
  double farthest = 0;  // from the origin, either way
};

// The desktop's extent from its monitors (physical pixels); without monitors, X's own limit.
WindowLimits window_limits(const std::vector<Monitor>& monitors, int scale);

// A side cut into [1, largest]; not a number counts as 1.
double fit_side(double side, double largest);
// A place cut into [-farthest, farthest]; not a number counts as 0.
double fit_place(double place, double farthest);

}  // namespace platform
