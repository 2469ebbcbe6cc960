#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "platform/window_limits.hpp"
#include "support/app_window.hpp"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class Application;

struct PhysicalPosition {
  int x = 0;
  int y = 0;
};

struct PhysicalSize {
  int width = 0;
  int height = 0;
};

// A rectangle of the screen in logical pixels.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A GTK window holding one webview, known by its label. Main thread only.
class Window final : public support::AppWindow {
 public:
  // A window made beside others passes one of their views as `related_view`: its page then runs in the
  // same web process.
  Window(Application& app, const context::WindowConfig& config, bool controlled_by_automation,
         WebKitWebView* related_view);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const { return label_; }
  Application& application() const { return app_; }
  WebKitWebView* webview() const { return webview_; }
  GtkWidget* widget() const { return window_; }

  // A window hidden and shown again comes back where it was.
  void show() override;
  // Shown once its page has committed (or failed to load), unless shown or hidden before then. Mapped
  // earlier, a view beside another in one web process often held the main thread for half a second
  // while that process sat idle.
  void show_once_committed();
  // Shown once its page first sizes or places it, as a page that shapes its own window does when it
  // starts, or a second after its page has loaded if it never does (or at once if it failed to load),
  // unless shown or hidden before then. Mapped at the commit, its view's first draw still waited up
  // to half a second, in about one start in three, for a page that was loading through the main thread.
  void show_once_shaped();
  void hide() override;
  void focus() override;
  // A maximised window that cannot be resized still fills its monitor's work area.
  void maximize();
  // Centres the window when it is next shown, once: later resizes and shows leave it where it is.
  void center();
  void set_resizable(bool resizable);
  void set_size(double width, double height);      // logical, inner
  void set_min_size(double width, double height);  // logical, inner
  void clear_min_size();
  void set_position(double x, double y) override;  // logical, outer top-left
  void set_always_on_top(bool on_top);
  void set_decorations(bool decorated);
  void set_background(double red, double green, double blue, double alpha);
  void make_transparent();
  // The native window's own background: RGBA visual where the screen has one, nothing painted under the page.
  void clear_native_background() override;
  void close();

  bool is_visible() const override;
  bool is_minimized() const;
  void unminimize();
  int scale_factor() const;
  PhysicalPosition outer_position() const;
  PhysicalSize outer_size() const;
  bool has_native_window() const override;
  bool is_maximizable() const { return maximizable_; }
  bool is_minimizable() const { return minimizable_; }

  // Paints the window again when it lies under `area`, which another window has left. Without a compositor
  // a redraw of only that part leaves it black (so does the X server's own exposure): the whole is drawn.
  void repaint(const ScreenArea& area);

  // The page's address now; empty before the first load.
  std::string page_uri() const;

  // Runs a function body in the page with `arguments` bound as string variables; the values never
  // become script text.
  void call_function(const std::string& body, const nlohmann::ordered_json& string_arguments);
  // The same, once the page listens to the application event `event`: a page still loading has no
  // listeners yet.
  void call_function_once_listening(const std::string& event, const std::string& body,
                                    const nlohmann::ordered_json& string_arguments);
  // The page has started to listen to `event`.
  void page_listens(const std::string& event);

 private:
  void show_if_load_fails();
  void show_if_waiting();
  void show_if_shaped();
  void stop_waiting_to_show();
  void fit_request_to_work_area();
  // Without a compositor nothing repaints what a window leaves: the windows under it are told.
  void note_place();
  void leave_place();
  WindowLimits limits() const;

  Application& app_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* webview_ = nullptr;
  struct LogicalPlace {
    int x = 0;
    int y = 0;
  };
  std::optional<LogicalPlace> place_before_hide_;
  std::optional<ScreenArea> covered_;
  struct HeldCall {
    std::string event;
    std::string body;
    nlohmann::ordered_json arguments;
  };
  std::vector<HeldCall> held_calls_;
  bool fills_work_area_ = false;
  bool minimized_ = false;
  bool show_on_commit_ = false;
  bool show_when_shaped_ = false;
  unsigned show_anyway_timer_ = 0;  // a GLib source id
  bool maximizable_ = true;
  bool minimizable_ = true;
};

}  // namespace platform
