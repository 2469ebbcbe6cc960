/*
 * Turns a monitor list into the largest window size the desktop can hold, in logical pixels, and
 * cuts requested sides and places into those limits. Each limit starts at X's 16-bit coordinate
 * ceiling divided by the scale, and monitors can only shrink the width and height, never the
 * farthest place.
 */
#include "platform/window_limits.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// X11 places and sizes windows in signed 16-bit physical pixels.
constexpr double kXCoordinateLimit = 32767;

}  // namespace

WindowLimits window_limits(const std::vector<Monitor>& monitors, int scale) {
  // A scale below 1 counts as 1, so the division never meets zero.
  const double per_pixel = 1.0 / std::max(1, scale);
  WindowLimits limits{kXCoordinateLimit * per_pixel, kXCoordinateLimit * per_pixel, kXCoordinateLimit * per_pixel};
  if (monitors.empty()) return limits;
  int left = monitors[0].x, top = monitors[0].y, right = left, bottom = top;
  for (const auto& monitor : monitors) {
    left = std::min(left, monitor.x);
    top = std::min(top, monitor.y);
    right = std::max(right, monitor.x + monitor.width);
    bottom = std::max(bottom, monitor.y + monitor.height);
  }
  // Example at scale 2 with monitors spanning 0 to 3840 wide and 1080 high: the width is 3840 ×
  // 0.5 = 1920, the height 540, and farthest stays 16383.5.
  limits.largest_width = std::clamp((right - left) * per_pixel, 1.0, limits.largest_width);
  limits.largest_height = std::clamp((bottom - top) * per_pixel, 1.0, limits.largest_height);
  return limits;
}

double fit_side(double side, double largest) { return std::isnan(side) ? 1 : std::clamp(side, 1.0, largest); }

double fit_place(double place, double farthest) {
  return std::isnan(place) ? 0 : std::clamp(place, -farthest, farthest);
}

}  // namespace platform
