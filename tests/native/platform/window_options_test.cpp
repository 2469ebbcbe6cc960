/*
 * Tests `parse_window_options`, which reads a JSON object into a window config or returns a reason
 * that starts with the command name. One test reads every key of a frameless float window; another
 * checks a main window, a null `x` and the defaults for absent keys. The last checks the exact
 * refusal for each kind of bad option.
 */
#include "platform/window_options.hpp"

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

TEST(WindowOptions, reads_the_float_window) {
  const auto parsed = platform::parse_window_options(ordered_json::parse(R"({
    "label": "float", "url": "/#/float", "title": "悬浮球", "width": 160, "height": 40, "x": 500, "y": 200,
    "resizable": false, "maximizable": false, "minimizable": false, "alwaysOnTop": true, "decorations": false,
    "skipTaskbar": true, "transparent": true, "hiddenTitle": true, "shadow": false, "visible": true})"));
  // The reason is streamed only when the assertion fails.
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& c = parsed.value();
  EXPECT_EQ(c.label, "float");
  EXPECT_EQ(c.url, "/#/float");
  EXPECT_EQ(c.title, "悬浮球");
  EXPECT_EQ(c.width, 160);
  EXPECT_EQ(c.height, 40);
  EXPECT_EQ(c.x, 500);
  EXPECT_EQ(c.y, 200);
  // `center` is not in the input, so false is its default.
  EXPECT_FALSE(c.center);
  EXPECT_FALSE(c.resizable);
  EXPECT_FALSE(c.maximizable);
  EXPECT_FALSE(c.minimizable);
  EXPECT_TRUE(c.always_on_top);
  EXPECT_FALSE(c.decorations);
  EXPECT_TRUE(c.skip_taskbar);
  EXPECT_TRUE(c.transparent);
  EXPECT_TRUE(c.hidden_title);
  EXPECT_FALSE(c.shadow);
  EXPECT_TRUE(c.visible);
}

TEST(WindowOptions, reads_the_main_window_and_keeps_defaults_for_absent_keys) {
  const auto parsed = platform::parse_window_options(ordered_json::parse(R"({
    "label": "main", "url": "/#/", "title": "Quillora", "width": 1500, "height": 800, "minWidth": 1500,
    "minHeight": 800, "resizable": true, "center": true, "visible": true, "decorations": true,
    "alwaysOnTop": true, "skipTaskbar": false, "x": null})"));
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& c = parsed.value();
  EXPECT_EQ(c.min_width, 1500);
  EXPECT_EQ(c.min_height, 800);
  EXPECT_TRUE(c.center);
  // `"x": null` counts as absent, so neither coordinate is set and the rule that x and y go
  // together does not fire.
  EXPECT_FALSE(c.x.has_value());
  EXPECT_FALSE(c.y.has_value());
  // `focus` and `shadow` default to true and `transparent` defaults to false.
  EXPECT_TRUE(c.focus);
  EXPECT_TRUE(c.shadow);
  EXPECT_FALSE(c.transparent);

  // A label alone is enough: the url becomes "index.html" and the size 800×600.
  const auto bare = platform::parse_window_options({{"label", "notes"}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare.value().url, "index.html");
  EXPECT_EQ(bare.value().width, 800);
  EXPECT_EQ(bare.value().height, 600);
}

TEST(WindowOptions, refuses_bad_options_with_the_reason) {
  // Every refusal starts with the command's name, so the caller can tell which command failed.
  const std::string prefix = "webview.create_webview_window: ";
  // An empty label counts as missing. A quoted number is not converted into a number, 1 is not a
  // boolean, and a zero or negative side is refused. An `x` without a `y` is refused. Absolute
  // http, file and javascript URLs are all refused as pages outside the application.
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "options must be an object"},
      {R"({})", "`label` is required"},
      {R"({"label": ""})", "`label` is required"},
      {R"({"label": "my window"})", "`label` may hold only letters, digits and - / : _"},
      {R"({"label": "a", "width": "160"})", "`width` must be a finite number"},
      {R"({"label": "a", "visible": 1})", "`visible` must be a boolean"},
      {R"({"label": "a", "title": 5})", "`title` must be a string"},
      {R"({"label": "a", "width": 0})", "`width` and `height` must be above 0"},
      {R"({"label": "a", "height": -1})", "`width` and `height` must be above 0"},
      {R"({"label": "a", "x": 5})", "`x` and `y` go together"},
      {R"({"label": "a", "url": "https://example.com/"})", "`url` must be a page of the application"},
      {R"({"label": "a", "url": "file:///etc/passwd"})", "`url` must be a page of the application"},
      {R"({"label": "a", "url": "javascript:void 0"})", "`url` must be a page of the application"},
  };
  for (const auto& [options, why] : cases) {
    const auto parsed = platform::parse_window_options(ordered_json::parse(options));
    ASSERT_FALSE(parsed) << options;
    EXPECT_EQ(parsed.error(), prefix + why) << options;
  }
  // A colon in the query after "/#/" does not turn the url into an outside address.
  EXPECT_TRUE(platform::parse_window_options({{"label", "a"}, {"url", "/#/float?x=a:b"}}));
}

}  // namespace
