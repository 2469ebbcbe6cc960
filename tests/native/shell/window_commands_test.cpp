#include "shell/window_commands.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "kit/fake_app.hpp"
#include "recording_reply.hpp"
#include "shell/command_table.hpp"
#include "shell/dispatcher.hpp"
#include "support/runtime.hpp"

namespace {

using nlohmann::ordered_json;

// A window that keeps what was done to it, in order.
class FakeWindow final : public support::AppWindow {
 public:
  void show() override {
    record("show");
    visible = true;
  }
  void hide() override {
    record("hide");
    visible = false;
  }
  void focus() override { record("focus"); }
  bool is_visible() const override { return visible; }
  void set_position(double x, double y) override { record("position " + std::to_string(x) + "," + std::to_string(y)); }
  bool has_native_window() const override { return native; }
  void clear_native_background() override { record("clear"); }

  bool visible = false;
  bool native = true;
  std::vector<std::string> done;

 private:
  void record(std::string what) { done.push_back(std::move(what)); }
};

struct Outcome {
  bool resolved;
  std::string text;
};

Outcome call(testkit::FakeApp& app, const char* name, ordered_json args, const std::string& caller = "main") {
  support::SharedState state;
  support::Runtime runtime{2};
  auto reply = std::make_shared<RecordingReply>();
  EXPECT_TRUE(
      shell::dispatch(shell::command_table(), name, std::move(args), {app, state, caller}, reply, runtime.executor()));
  // This thread plays the main thread: it runs the window work the commands hand over.
  while (reply->answers() == 0) g_main_context_iteration(nullptr, FALSE);
  return {reply->resolved(), reply->text()};
}

TEST(WindowCommands, act_on_the_float_window_and_the_calling_window) {
  FakeWindow float_window, main_window;
  testkit::FakeApp app;
  app.add_window("float", float_window);
  app.add_window("main", main_window);
  struct Case {
    const char* name;
    ordered_json args;
    bool visible_before;
    std::vector<std::string> done;
  };
  const Case cases[] = {
      {"show_float_window", ordered_json::object(), false, {"show", "focus"}},
      {"hide_float_window", ordered_json::object(), true, {"hide"}},
      {"toggle_float_window", ordered_json::object(), true, {"hide"}},
      {"toggle_float_window", ordered_json::object(), false, {"show", "focus"}},
      {"update_float_position", {{"x", -200}, {"y", 10000.5}}, true, {"position -200.000000,10000.500000"}},
  };
  for (const auto& c : cases) {
    float_window.done.clear();
    float_window.visible = c.visible_before;
    const Outcome outcome = call(app, c.name, c.args);
    EXPECT_TRUE(outcome.resolved) << c.name;
    EXPECT_EQ(outcome.text, "null") << c.name;
    EXPECT_EQ(float_window.done, c.done) << c.name;
  }
  EXPECT_TRUE(main_window.done.empty());

  const Outcome cleared = call(app, "set_macos_window_transparent", ordered_json::object(), "main");
  EXPECT_TRUE(cleared.resolved);
  EXPECT_EQ(main_window.done, std::vector<std::string>{"clear"});
  main_window.native = false;
  const Outcome not_yet = call(app, "set_macos_window_transparent", ordered_json::object(), "main");
  EXPECT_EQ(not_yet.text, "Failed to get NSWindow: the window has no native window yet");
}

TEST(WindowCommands, answer_from_the_main_thread_when_there_is_no_float_window) {
  testkit::FakeApp app;
  const struct {
    const char* name;
    ordered_json args;
    bool resolved;
    std::string text;
  } cases[] = {
      {"show_float_window", ordered_json::object(), false, "悬浮球窗口不存在"},
      {"toggle_float_window", ordered_json::object(), false, "悬浮球窗口不存在"},
      {"hide_float_window", ordered_json::object(), true, "null"},
      {"update_float_position", {{"x", 10}, {"y", 20.5}}, true, "null"},
      {"set_macos_window_transparent",
       {{"window", {{"label", "float"}}}},
       false,
       "Failed to get NSWindow: no window \"main\""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = call(app, c.name, c.args);
    EXPECT_EQ(outcome.resolved, c.resolved) << c.name;
    EXPECT_EQ(outcome.text, c.text) << c.name;
  }
}

}  // namespace
