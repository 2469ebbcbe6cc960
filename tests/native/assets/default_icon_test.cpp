/*
 * Compares the bytes of assets::default_icon with the file named by QUILLORA_ICON_FILE.
 */
#include "assets/default_icon.hpp"

#include <gtest/gtest.h>

#include <string>

#include "read_file.hpp"

TEST(DefaultIcon, holds_the_committed_raw_pixels_unchanged) {
  const auto icon = assets::default_icon();
  EXPECT_EQ(std::string(icon.begin(), icon.end()), read_file(QUILLORA_ICON_FILE));
}
