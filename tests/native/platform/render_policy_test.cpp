/*
 * Tests the two render decisions. `has_render_node` must report true only when a folder holds an
 * entry named like "renderD128"; a missing folder, an empty folder and a folder with only "card0"
 * give false. `prepare_renderer` must set `WEBKIT_DISABLE_DMABUF_RENDERER` to "1" only when there
 * is no hardware GL and the variable is unset, and it must leave a value that was already set.
 */
#include "platform/render_policy.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "kit/temp_dir.hpp"

namespace {

TEST(RenderPolicy, finds_a_render_node_and_nothing_else) {
  testkit::TempDir dri("dri");
  EXPECT_FALSE(platform::has_render_node(dri.path() / "missing")) << "no DRI folder at all";
  EXPECT_FALSE(platform::has_render_node(dri.path())) << "an empty folder";
  // The temporary stream creates an empty file; only its name matters to the check.
  std::ofstream(dri.path() / "card0");
  EXPECT_FALSE(platform::has_render_node(dri.path())) << "a display node only";
  std::ofstream(dri.path() / "renderD128");
  EXPECT_TRUE(platform::has_render_node(dri.path()));
}

// Each case: the machine's GL, the variable before, and the variable after.
TEST(RenderPolicy, turns_the_dmabuf_renderer_off_only_without_hardware_gl_and_keeps_a_choice_made) {
  struct Case {
    bool hardware_gl;
    const char* before;
    const char* after;
  };
  // Rows: no hardware GL and unset gives "1"; hardware GL and unset stays unset; no hardware GL
  // with "0" already set keeps "0".
  const Case cases[] = {
      {false, nullptr, "1"},
      {true, nullptr, nullptr},
      {false, "0", "0"},
  };
  constexpr const char* kName = "WEBKIT_DISABLE_DMABUF_RENDERER";
  for (const auto& c : cases) {
    if (c.before)
      ::setenv(kName, c.before, 1);
    else
      ::unsetenv(kName);
    platform::prepare_renderer(c.hardware_gl);
    const char* after = std::getenv(kName);
    // An unset variable is shown as "(unset)", so nullptr and strings can be compared as text.
    EXPECT_EQ(after ? std::string(after) : "(unset)", c.after ? std::string(c.after) : "(unset)")
        << "hardware GL " << c.hardware_gl << ", before " << (c.before ? c.before : "(unset)");
  }
  ::unsetenv(kName);
}

}  // namespace
