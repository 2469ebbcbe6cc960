#include "shell/window_commands.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "recording_reply.hpp"
#include "shell/command_table.hpp"
#include "shell/dispatcher.hpp"
#include "support/runtime.hpp"

namespace {

using nlohmann::ordered_json;

// An application handle with no windows at all.
class WindowlessApp final : public support::AppHandle {
 public:
  bool emit(const std::string&, const ordered_json&) override { return true; }
};

TEST(WindowCommands, answer_from_the_main_thread_when_there_is_no_float_window) {
  WindowlessApp app;
  support::SharedState state;
  support::Runtime runtime{2};
  struct Case {
    const char* name;
    ordered_json args;
    bool resolved;
    std::string text;
  };
  const Case cases[] = {
      {"show_float_window", ordered_json::object(), false, "悬浮球窗口不存在"},
      {"toggle_float_window", ordered_json::object(), false, "悬浮球窗口不存在"},
      {"hide_float_window", ordered_json::object(), true, "null"},
      {"update_float_position", {{"x", 10}, {"y", 20.5}}, true, "null"},
      {"update_float_position", {{"x", -200}, {"y", 10000}}, true, "null"},
      {"set_macos_window_transparent", {{"window", {{"label", "float"}}}}, false,
       "Failed to get NSWindow: no window \"main\""},
  };
  for (const auto& c : cases) {
    auto reply = std::make_shared<RecordingReply>();
    ASSERT_TRUE(shell::dispatch(shell::command_table(), c.name, c.args, {app, state, "main"}, reply,
                                runtime.executor()));
    // This thread plays the main thread: it runs the window work the commands hand over.
    while (reply->answers() == 0) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(reply->resolved(), c.resolved) << c.name;
    EXPECT_EQ(reply->text(), c.text) << c.name;
  }
}

}  // namespace
