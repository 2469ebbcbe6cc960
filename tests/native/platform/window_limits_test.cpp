/*
 * Tests how window sizes and positions are bounded. `window_limits` derives the largest width and
 * height from the monitors divided by a scale factor, and the farthest position from 32767 divided
 * by the same scale. `fit_side` and `fit_place` clamp one value each, including NaN and
 * infinities.
 */
#include "platform/window_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(WindowLimits, sizes_go_up_to_the_desktop_of_all_monitors_and_places_to_what_x_can_address) {
  const platform::Monitor left{"left", 0, 0, 1920, 1080, 1};
  const platform::Monitor right{"right", 1920, -200, 1280, 1400, 1};
  // The left monitor covers x 0..1920 and the right one 1920..3200, so the width is 3200. The
  // right monitor spans y -200..1200 and is 1400 tall, so the height is 1400.
  const auto two = platform::window_limits({left, right}, 1);
  EXPECT_EQ(two.largest_width, 3200);
  EXPECT_EQ(two.largest_height, 1400);
  EXPECT_EQ(two.farthest, 32767);

  // With scale 2 the physical 2880×1600 becomes 1440×800, and the farthest place becomes 32767 / 2
  // = 16383.5.
  const auto scaled = platform::window_limits({{"hidpi", 0, 0, 2880, 1600, 2}}, 2);
  EXPECT_EQ(scaled.largest_width, 1440);
  EXPECT_EQ(scaled.largest_height, 800);
  EXPECT_EQ(scaled.farthest, 32767 / 2.0);

  // With no monitors, both sides fall back to 32767.
  const auto none = platform::window_limits({}, 1);
  EXPECT_EQ(none.largest_width, 32767);
  EXPECT_EQ(none.largest_height, 32767);
}

TEST(WindowLimits, absurd_sides_and_places_are_cut_and_ordinary_ones_kept) {
  const struct {
    double given;
    double side;
    double place;
  } cases[] = {
      {1500, 1500, 1500}, {1e9, 3000, 32767},       {-1e9, 1, -32767},       {0, 1, 0},       {1e-9, 1, 1e-9},
      {kNaN, 1, 0},       {kInfinity, 3000, 32767}, {-kInfinity, 1, -32767}, {-200, 1, -200}, {10000, 3000, 10000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::fit_side(c.given, 3000), c.side) << c.given;
    EXPECT_EQ(platform::fit_place(c.given, 32767), c.place) << c.given;
  }
}

}  // namespace
