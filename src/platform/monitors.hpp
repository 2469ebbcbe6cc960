#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// A monitor in physical pixels, with its scale factor.
struct Monitor {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  double scale_factor = 1;
};

// The primary monitor, or the first one when the display names none; nothing without a display.
std::optional<Monitor> primary_monitor();

std::vector<Monitor> monitors();

}  // namespace platform
