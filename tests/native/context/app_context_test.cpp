/*
 * Checks the built-in app context: the product name, version 0.1.1, the package description and a
 * 16 by 16 icon at 4 bytes per pixel. It also checks exactly one window, labelled main, with a
 * fixed size and flags.
 */
#include "context/app_context.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AppContext, declares_the_product_and_only_window_main) {
  const auto context = context::make_app_context();
  EXPECT_EQ(context.product_name, "Quillora");
  EXPECT_EQ(context.version.major, 0);
  EXPECT_EQ(context.version.minor, 1);
  EXPECT_EQ(context.version.patch, 1);
  EXPECT_EQ(context.package.description, "Quillora桌面应用");
  // 16 x 16 pixels at 4 bytes each is 1024 bytes.
  EXPECT_EQ(context.default_icon.size(), 16u * 16u * 4u);

  ASSERT_EQ(context.windows.size(), 1u);
  const auto& main = context.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Quillora");
  EXPECT_EQ(main.width, 1500);
  EXPECT_EQ(main.height, 800);
  // The minimum size equals the starting size, so the window cannot be made smaller than 1500 by
  // 800.
  EXPECT_EQ(main.min_width, 1500);
  EXPECT_EQ(main.min_height, 800);
  EXPECT_TRUE(main.center && main.resizable && main.decorations && main.visible);
  EXPECT_FALSE(main.transparent || main.always_on_top || main.skip_taskbar);
}

TEST(AppContext, lists_the_one_deep_link_scheme_of_the_settings) {
  const auto context = context::make_app_context();
  ASSERT_EQ(context.deep_link_schemes.size(), 1u);
  EXPECT_FALSE(context.deep_link_schemes.front().empty());
  // No "${" left means the scheme was filled in from the settings and not kept as a placeholder.
  EXPECT_EQ(context.deep_link_schemes.front().find("${"), std::string::npos);
}

}  // namespace
