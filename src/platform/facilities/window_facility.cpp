/*
 * Serves the window facility. A static table maps each per-window operation name to a function
 * that reads or changes one Window and returns JSON, while desktop-wide queries (monitors, cursor)
 * and get_all_windows are answered apart, without a window. call() tries get_all_windows first,
 * then the desktop queries, then the table, looking the window up by the `label` argument or else
 * the calling window. GTK works in logical pixels, so readers multiply by the scale factor and
 * setters divide by it, keeping the page in physical pixels. Argument errors thrown inside an
 * operation become rejections.
 */
#include "platform/facilities/window_facility.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/application.hpp"
#include "platform/monitors.hpp"

namespace platform {
namespace {

using nlohmann::ordered_json;
using Operation = std::function<ordered_json(Window&, const ordered_json& args)>;

ordered_json position_json(int x, int y) { return {{"x", x}, {"y", y}}; }
ordered_json size_json(int width, int height) { return {{"width", width}, {"height", height}}; }

ordered_json monitor_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", position_json(monitor.x, monitor.y)},
          {"size", size_json(monitor.width, monitor.height)},
          {"scaleFactor", monitor.scale_factor}};
}

// No monitor becomes JSON null.
ordered_json monitor_json(const std::optional<Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : ordered_json();
}

GtkWindow* gtk(Window& window) { return GTK_WINDOW(window.widget()); }

// False when the widget has no GdkWindow yet, since there is no state to read.
bool has_state(Window& window, GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(window.widget());
  return gdk && (gdk_window_get_state(gdk) & state) != 0;
}

// A number member of `value`, which the page sends as {x, y} or {width, height}.
double member(const ordered_json& args, const char* key) {
  const auto value = args.find("value");
  // Refuses a missing `value`, a non-object, a missing key or a non-number; call() turns the throw
  // into a rejection.
  if (value == args.end() || !value->is_object() || !value->contains(key) || !(*value)[key].is_number()) {
    throw std::invalid_argument(std::string("`value.") + key + "` must be a number");
  }
  return (*value)[key].get<double>();
}

// The monitor whose area holds the physical point, if any.
std::optional<Monitor> monitor_at(double x, double y) {
  // Ranges are half-open, so a shared edge belongs to one monitor: with one at x 0 width 1920 and
  // one at x 1920, the point x 1920 falls in the second. The first match wins.
  for (const auto& monitor : monitors()) {
    if (x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

PhysicalPosition cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = display ? gdk_seat_get_pointer(gdk_display_get_default_seat(display)) : nullptr;
  // No display or pointer gives the default-constructed position.
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // The device position is in logical pixels, scaled by the monitor under the pointer, so (100,
  // 50) at scale 2 becomes (200, 100).
  const int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
  return {x * scale, y * scale};
}

const std::map<std::string, Operation>& window_operations() {
  // Built once on first use. Its keys also feed served(), so an entry added here is both served
  // and permitted.
  static const std::map<std::string, Operation> operations{
      {"is_minimized", [](Window& w, const ordered_json&) -> ordered_json { return w.is_minimized(); }},
      {"is_visible", [](Window& w, const ordered_json&) -> ordered_json { return w.is_visible(); }},
      {"is_maximized",
       [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_window_is_maximized(gtk(w))); }},
      {"is_fullscreen",
       [](Window& w, const ordered_json&) -> ordered_json { return has_state(w, GDK_WINDOW_STATE_FULLSCREEN); }},
      {"is_focused", [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_window_is_active(gtk(w))); }},
      {"is_always_on_top",
       [](Window& w, const ordered_json&) -> ordered_json { return has_state(w, GDK_WINDOW_STATE_ABOVE); }},
      {"is_decorated",
       [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_window_get_decorated(gtk(w))); }},
      {"is_resizable",
       [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_window_get_resizable(gtk(w))); }},
      {"is_closable",
       [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_window_get_deletable(gtk(w))); }},
      {"is_enabled",
       [](Window& w, const ordered_json&) -> ordered_json { return bool(gtk_widget_get_sensitive(w.widget())); }},
      {"is_maximizable", [](Window& w, const ordered_json&) -> ordered_json { return w.is_maximizable(); }},
      {"is_minimizable", [](Window& w, const ordered_json&) -> ordered_json { return w.is_minimizable(); }},
      {"title",
       [](Window& w, const ordered_json&) -> ordered_json {
         const char* title = gtk_window_get_title(gtk(w));
         // A window without a title reads as an empty string.
         return title ? title : "";
       }},
      {"theme",
       [](Window& w, const ordered_json&) -> ordered_json {
         gboolean dark = FALSE;
         // Reports the GTK setting that asks for a dark theme, not the colours actually drawn.
         g_object_get(gtk_widget_get_settings(w.widget()), "gtk-application-prefer-dark-theme", &dark, nullptr);
         return dark ? "dark" : "light";
       }},
      {"scale_factor", [](Window& w, const ordered_json&) -> ordered_json { return double(w.scale_factor()); }},
      {"outer_position",
       [](Window& w, const ordered_json&) -> ordered_json {
         const auto position = w.outer_position();
         return position_json(position.x, position.y);
       }},
      {"outer_size",
       [](Window& w, const ordered_json&) -> ordered_json {
         const auto size = w.outer_size();
         return size_json(size.width, size.height);
       }},
      {"inner_position",
       [](Window& w, const ordered_json&) -> ordered_json {
         int x = 0, y = 0;
         // A window with no GdkWindow keeps the origin at (0, 0).
         if (GdkWindow* gdk = gtk_widget_get_window(w.widget())) gdk_window_get_origin(gdk, &x, &y);
         return position_json(x * w.scale_factor(), y * w.scale_factor());
       }},
      {"inner_size",
       [](Window& w, const ordered_json&) -> ordered_json {
         int width = 0, height = 0;
         // The logical client size, scaled to physical like the positions.
         gtk_window_get_size(gtk(w), &width, &height);
         return size_json(width * w.scale_factor(), height * w.scale_factor());
       }},
      {"current_monitor",
       [](Window& w, const ordered_json&) -> ordered_json {
         const auto position = w.outer_position();
         const auto size = w.outer_size();
         // Finds the monitor holding the window's centre. At (1800, 0) with size 400 by 300 the
         // centre is (2000, 150), which lands on a monitor starting at x 1920; a centre off every
         // monitor gives null.
         return monitor_json(monitor_at(position.x + size.width / 2.0, position.y + size.height / 2.0));
       }},
      {"show",
       [](Window& w, const ordered_json&) -> ordered_json {
         w.show();
         return nullptr;
       }},
      {"hide",
       [](Window& w, const ordered_json&) -> ordered_json {
         w.hide();
         return nullptr;
       }},
      {"set_focus",
       [](Window& w, const ordered_json&) -> ordered_json {
         w.focus();
         return nullptr;
       }},
      {"unminimize",
       [](Window& w, const ordered_json&) -> ordered_json {
         w.unminimize();
         return nullptr;
       }},
      {"set_always_on_top",
       [](Window& w, const ordered_json& args) -> ordered_json {
         // Anything but a JSON boolean is refused; the throw becomes a rejection.
         if (!args.contains("value") || !args["value"].is_boolean())
           throw std::invalid_argument("`value` must be a boolean");
         w.set_always_on_top(args["value"].get<bool>());
         return nullptr;
       }},
      {"set_position",
       [](Window& w, const ordered_json& args) -> ordered_json {
         const double scale = w.scale_factor();
         // The page sends physical pixels, and dividing by the scale gives GTK's units, so x 200
         // at scale 2 moves the window to 100.
         w.set_position(member(args, "x") / scale, member(args, "y") / scale);
         return nullptr;
       }},
      {"set_size",
       [](Window& w, const ordered_json& args) -> ordered_json {
         const double scale = w.scale_factor();
         // Same conversion as set_position; both members are checked before the window changes.
         w.set_size(member(args, "width") / scale, member(args, "height") / scale);
         return nullptr;
       }},
  };
  return operations;
}

// Queries about the desktop rather than one window.
bool answer_desktop_query(const FacilityCall& call) {
  // Returns true when it has answered the call, resolved or rejected. It returns false when the
  // operation is not a desktop query, so call() goes on to the window table.
  const auto& op = call.operation;
  // Resolves with the dumped JSON and reports the call handled.
  auto answer = [&](const ordered_json& value) {
    call.reply->resolve(value.dump());
    return true;
  };
  if (op == "available_monitors") {
    ordered_json all = ordered_json::array();
    for (const auto& monitor : monitors()) all.push_back(monitor_json(monitor));
    return answer(all);
  }
  // Null when there is no display or no monitor.
  if (op == "primary_monitor") return answer(monitor_json(primary_monitor()));
  if (op == "monitor_from_point") {
    if (!call.args.contains("x") || !call.args["x"].is_number() || !call.args.contains("y") ||
        !call.args["y"].is_number()) {
      // Rejected here rather than thrown, since nothing on this path catches exceptions.
      call.reply->reject("window.monitor_from_point: `x` and `y` must be numbers");
      return true;
    }
    return answer(monitor_json(monitor_at(call.args["x"].get<double>(), call.args["y"].get<double>())));
  }
  if (op == "cursor_position") {
    const auto cursor = cursor_position();
    return answer(position_json(cursor.x, cursor.y));
  }
  return false;
}

}  // namespace

const std::set<std::string>& WindowFacility::served() {
  // Computed once: the fixed names of the calls answered without a window, plus every key of the
  // operation table.
  static const std::set<std::string> served = [] {
    std::set<std::string> all{"get_all_windows", "available_monitors", "primary_monitor", "monitor_from_point",
                              "cursor_position"};
    for (const auto& [operation, run] : window_operations()) all.insert(operation);
    return all;
  }();
  return served;
}

void WindowFacility::call(Application& app, FacilityCall call) {
  // Answered first because it needs no window: the labels of all windows, in the order
  // app.windows() gives them.
  if (call.operation == "get_all_windows") {
    ordered_json labels = ordered_json::array();
    for (Window* window : app.windows()) labels.push_back(window->label());
    return call.reply->resolve(labels.dump());
  }
  if (answer_desktop_query(call)) return;
  const auto& operations = window_operations();
  const auto found = operations.find(call.operation);
  if (found == operations.end()) return call.reply->reject("window." + call.operation + " is not available");
  const auto& args = call.args;
  // A `label` that is absent or not a string falls back to the calling window.
  const std::string label =
      args.contains("label") && args["label"].is_string() ? args["label"].get<std::string>() : call.window;
  Window* window = app.window(label);
  if (!window) return call.reply->reject("window \"" + label + "\" not found");
  try {
    // The operation's JSON is dumped to text for the reply. An exception it throws, such as a bad
    // argument from member(), is sent back as window.<operation>: <reason>.
    call.reply->resolve(found->second(*window, args).dump());
  } catch (const std::exception& bad) {
    call.reply->reject("window." + call.operation + ": " + bad.what());
  }
}

}  // namespace platform
