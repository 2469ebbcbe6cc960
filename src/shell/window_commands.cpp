/*
 * Implements the float-window commands and the native-transparency command, and lists them as
 * command rows. Each float command reads its arguments on the calling thread, then hands a closure
 * to with_float_window. That helper looks up window "float" on the main thread and either acts on
 * it or returns the reply given for a missing window. Only the transparency command is Sync and
 * acts on the caller's own window; the others are Task rows that take the injected app handle.
 */
#include "shell/window_commands.hpp"

#include "shell/on_main_thread.hpp"
#include "support/app_window.hpp"

namespace shell {
namespace {

using nlohmann::ordered_json;
using support::CommandContext;
using support::CommandReply;
using support::KeyKind;

constexpr const char* kFloat = "float";
constexpr const char* kNoFloatWindow = "悬浮球窗口不存在";
constexpr const char* kNoNativeWindow = "Failed to get NSWindow: ";

// Runs `act` on window "float" on the main thread; `missing` is the reply when there is none.
template <class Act>
asio::awaitable<CommandReply> with_float_window(CommandContext ctx, CommandReply missing, Act act) {
  // Only the app pointer goes into the closure: AppHandle outlives every command, while ctx
  // belongs to this coroutine.
  support::AppHandle* app = &ctx.app;
  auto pending = on_main_thread<CommandReply>([app, missing = std::move(missing), act = std::move(act)] {
    support::AppWindow* window = app->window(kFloat);
    return window ? act(*window) : missing;
  });
  co_return co_await std::move(pending);
}

CommandReply done() { return CommandReply::ok(nullptr); }

asio::awaitable<CommandReply> show_float_window(ordered_json, CommandContext ctx) {
  return with_float_window(ctx, CommandReply::fail(kNoFloatWindow), [](support::AppWindow& window) {
    window.show();
    window.focus();
    return done();
  });
}

asio::awaitable<CommandReply> hide_float_window(ordered_json, CommandContext ctx) {
  // A missing float window counts as already hidden, so the reply is success, unlike show and
  // toggle.
  return with_float_window(ctx, done(), [](support::AppWindow& window) {
    window.hide();
    return done();
  });
}

// GTK answers the visibility query from the widget itself, so it cannot fail here.
asio::awaitable<CommandReply> toggle_float_window(ordered_json, CommandContext ctx) {
  return with_float_window(ctx, CommandReply::fail(kNoFloatWindow), [](support::AppWindow& window) {
    if (window.is_visible()) {
      window.hide();
    } else {
      window.show();
      window.focus();
    }
    return done();
  });
}

// Logical pixels, applied as received: no clamping to any screen.
asio::awaitable<CommandReply> update_float_position(ordered_json args, CommandContext ctx) {
  // The row declares x and y as Number keys, so the handler receives both already validated and
  // at() finds them.
  const double x = args.at("x").get<double>();
  const double y = args.at("y").get<double>();
  // With no float window the position is dropped and the reply is still success.
  return with_float_window(ctx, done(), [x, y](support::AppWindow& window) {
    window.set_position(x, y);
    return done();
  });
}

// Acts on the calling window, whose native background goes clear; runs on the main thread.
CommandReply set_macos_window_transparent(const ordered_json&, CommandContext ctx) {
  support::AppWindow* window = ctx.app.window(ctx.window);
  if (!window) return CommandReply::fail(kNoNativeWindow + ("no window \"" + ctx.window + "\""));
  // A window can exist before its native window does; the reply then says so instead of acting.
  if (!window->has_native_window())
    return CommandReply::fail(kNoNativeWindow + std::string("the window has no native window yet"));
  window->clear_native_background();
  return done();
}

}  // namespace

std::vector<support::CommandRow> window_commands() {
  // One key row for the injected handle, shared by the Task rows; the host supplies it, so callers
  // pass only x and y, or nothing.
  const support::KeyRow app_handle{.name = "appHandle", .kind = KeyKind::InjectedApp};
  return {
      {.name = "set_macos_window_transparent",
       .mode = support::CommandMode::Sync,
       .keys = {},
       .sync = set_macos_window_transparent},
      {.name = "show_float_window",
       .mode = support::CommandMode::Task,
       .keys = {app_handle},
       .task = show_float_window},
      {.name = "hide_float_window",
       .mode = support::CommandMode::Task,
       .keys = {app_handle},
       .task = hide_float_window},
      {.name = "toggle_float_window",
       .mode = support::CommandMode::Task,
       .keys = {app_handle},
       .task = toggle_float_window},
      {.name = "update_float_position",
       .mode = support::CommandMode::Task,
       .keys = {app_handle, {.name = "x", .kind = KeyKind::Number}, {.name = "y", .kind = KeyKind::Number}},
       .task = update_float_position},
  };
}

}  // namespace shell
