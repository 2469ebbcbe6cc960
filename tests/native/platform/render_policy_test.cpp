#include "platform/render_policy.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/temp_dir.hpp"

namespace {

TEST(RenderPolicy, finds_a_render_node_and_nothing_else) {
  testkit::TempDir dri("dri");
  EXPECT_FALSE(platform::has_render_node(dri.path() / "missing")) << "no DRI folder at all";
  EXPECT_FALSE(platform::has_render_node(dri.path())) << "an empty folder";
  std::ofstream(dri.path() / "card0");
  EXPECT_FALSE(platform::has_render_node(dri.path())) << "a display node only";
  std::ofstream(dri.path() / "renderD128");
  EXPECT_TRUE(platform::has_render_node(dri.path()));
}

}  // namespace
