/*
 * Builds one top-level GTK window around a WebKit view and carries out the application's window
 * operations on them. The constructor gives the view its own "ipc" handler, which wraps each page
 * call in a WebKitReply and hands it to the Application. It also connects signals that track the
 * minimised state, the screen area the frame covers and destruction. Showing can wait until the
 * page commits, or until it is sized or placed, with a failed load or a timer as fallback; any
 * show, hide or destruction cancels the wait. Script calls for an event are held until
 * page_listens reports that event.
 */
#include "platform/window.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/application.hpp"
#include "platform/link_policy.hpp"
#include "platform/monitors.hpp"
#include "platform/render_policy.hpp"
#include "platform/webkit_reply.hpp"

namespace platform {
namespace {

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data);

// Our own pages only; a page served from anywhere else gets no bridge at all (checked per call).
WebKitUserContentManager* make_content_manager(Window& window) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The detail "::ipc" limits the handler to that message name, and the Window's address is its
  // data, so each message reaches the window whose view sent it.
  g_signal_connect(manager, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc_message), &window);
  // Registered in the default script world (null name); the with-reply form lets the handler
  // answer the page's call later.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc", nullptr);
  return manager;
}

gboolean on_ipc_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<Window*>(data);
  // Shared ownership lets the Application answer after this handler returns, from any thread; if
  // the last owner drops it unanswered, its destructor rejects the call.
  auto answer = std::make_shared<WebKitReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    answer->reject("invalid message: expected the JSON text of {cmd, args}");
    // TRUE stops other handlers from running for this message.
    return TRUE;
  }
  // The text is a fresh copy, freed with g_free once it has been copied into the std::string.
  char* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  window->application().handle_message(*window, message, std::move(answer));
  return TRUE;
}

}  // namespace

Window::Window(Application& app, const context::WindowConfig& config, bool controlled_by_automation,
               WebKitWebView* related_view)
    : app_(app), label_(config.label), maximizable_(config.maximizable), minimizable_(config.minimizable) {
  // Each view keeps a content manager of its own, so every bridge message names the window it came from.
  WebKitUserContentManager* manager = make_content_manager(*this);
  // A related view takes its context and its automation flag from the view it is related to.
  WebKitSettings* settings = new_view_settings();
  // The view takes its own references to the settings and the manager, so the local ones are
  // released right after the view is made.
  webview_ =
      WEBKIT_WEB_VIEW(related_view ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_view,
                                                  "user-content-manager", manager, "settings", settings, nullptr)
                                   : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(),
                                                  "user-content-manager", manager, "settings", settings,
                                                  "is-controlled-by-automation", controlled_by_automation, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);
  install_link_policy(webview_);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  const auto icon = app.context().default_icon;
  // Only an exact 16×16 RGBA image, 1024 bytes at 64 bytes per row, becomes the icon; any other
  // size keeps the default.
  if (icon.size() == 16 * 16 * 4) {
    // The pixels are embedded in the program and outlive every window, so the picture borrows them.
    GdkPixbuf* picture =
        gdk_pixbuf_new_from_data(icon.data(), GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4, nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), picture);
    g_object_unref(picture);
  }
  const auto limits = this->limits();
  // The configured size is fitted against the monitors' limits and rounded to whole pixels with
  // lround, so a fitted 800.5 becomes 801.
  const int width = int(std::lround(fit_side(config.width, limits.largest_width)));
  const int height = int(std::lround(fit_side(config.height, limits.largest_height)));
  gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
  // A minimum is set when either side is given, and the missing side becomes 0.
  if (config.min_width || config.min_height) set_min_size(config.min_width.value_or(0), config.min_height.value_or(0));
  gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
  // A window that cannot be resized takes its size from its request, never from the default size.
  if (!config.resizable) gtk_widget_set_size_request(window_, width, height);
  gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
  gtk_window_set_keep_above(GTK_WINDOW(window_), config.always_on_top);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), config.skip_taskbar);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), config.skip_taskbar);
  gtk_window_set_accept_focus(GTK_WINDOW(window_), config.focus);
  if (!config.maximizable || !config.minimizable) {
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
  }
  if (config.transparent) make_transparent();
  // An explicit place needs both coordinates; with only one, the window is centred if asked, or
  // else placed by the window manager.
  if (config.x && config.y) {
    set_position(*config.x, *config.y);
  } else if (config.center) {
    center();
  }
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webview_));

  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                     // Stored because is_minimized reads this flag instead of asking GTK.
                     static_cast<Window*>(self)->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                     // Each move or resize refits a maximised fixed window's request and updates
                     // the area the frame covers.
                     static_cast<Window*>(self)->fit_request_to_work_area();
                     static_cast<Window*>(self)->note_place();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                     // Once unmapped, the window no longer covers its area, so the windows under
                     // it are repainted.
                     static_cast<Window*>(self)->leave_place();
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* window = static_cast<Window*>(self);
                     window->leave_place();
                     // Nulling these makes close, repaint, page_uri, call_function and limits
                     // treat the window as gone; the Application then drops it by label.
                     window->window_ = nullptr;
                     window->webview_ = nullptr;
                     window->app_.forget_window(window->label_);
                   }),
                   this);
  // A close request from the page closes the whole window.
  g_signal_connect(webview_, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<Window*>(self)->close(); }), this);
}

Window::~Window() {
  stop_waiting_to_show();
  if (window_) {
    // Disconnecting first keeps the destroy handler, and with it forget_window, from running on a
    // Window that is being destructed.
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
  }
}

void Window::show() {
  stop_waiting_to_show();
  // Restores the place saved by hide, but only while the window is still hidden.
  if (!gtk_widget_get_visible(window_) && place_before_hide_) {
    gtk_window_move(GTK_WINDOW(window_), place_before_hide_->x, place_before_hide_->y);
  }
  place_before_hide_.reset();
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  // The place is chosen when the window is shown: a centring policy left in force would centre it again
  // at every later show, and GTK's "always" form at every resize.
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_NONE);
}

void Window::show_once_committed() {
  // Showing waits for the page to commit. The handler stays connected, but show clears the flag,
  // so later commits do nothing.
  show_on_commit_ = true;
  g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* window = static_cast<Window*>(self);
                     if (event == WEBKIT_LOAD_COMMITTED && window->show_on_commit_) window->show();
                   }),
                   this);
  show_if_load_fails();
}

void Window::show_once_shaped() {
  // Showing waits for set_size or set_position, which call show_if_shaped; if neither comes within
  // 1000 ms of the load finishing, the timer shows the window anyway.
  show_when_shaped_ = true;
  g_signal_connect(webview_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     auto* window = static_cast<Window*>(self);
                     if (event != WEBKIT_LOAD_FINISHED || !window->show_when_shaped_ || window->show_anyway_timer_)
                       return;
                     window->show_anyway_timer_ = g_timeout_add(
                         1000,
                         +[](gpointer self) -> gboolean {
                           auto* waiting = static_cast<Window*>(self);
                           // Cleared before showing, because show calls stop_waiting_to_show,
                           // which would otherwise remove this source while it is being
                           // dispatched.
                           waiting->show_anyway_timer_ = 0;
                           waiting->show_if_waiting();
                           return G_SOURCE_REMOVE;
                         },
                         window);
                   }),
                   this);
  show_if_load_fails();
}

void Window::show_if_load_fails() {
  g_signal_connect(webview_, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) -> gboolean {
                     static_cast<Window*>(self)->show_if_waiting();
                     // FALSE lets WebKit's default handling of the failure go on.
                     return FALSE;
                   }),
                   this);
}

void Window::show_if_waiting() {
  // A failed load or the timer ends either kind of wait.
  if (show_on_commit_ || show_when_shaped_) show();
}

void Window::show_if_shaped() {
  if (show_when_shaped_) show();
}

void Window::stop_waiting_to_show() {
  show_on_commit_ = false;
  show_when_shaped_ = false;
  // std::exchange zeroes the id before the source is removed, so it is never removed twice.
  if (show_anyway_timer_) g_source_remove(std::exchange(show_anyway_timer_, 0));
}

void Window::hide() {
  stop_waiting_to_show();
  // GTK forgets the place of an unmapped window and lets the window manager choose a new one.
  if (gtk_widget_get_mapped(window_) && !gtk_window_is_maximized(GTK_WINDOW(window_))) {
    // The position of a maximised window is not saved, so show does not move the window back to
    // it.
    LogicalPlace place;
    gtk_window_get_position(GTK_WINDOW(window_), &place.x, &place.y);
    place_before_hide_ = place;
  }
  gtk_widget_hide(window_);
}

void Window::focus() {
  gtk_window_present(GTK_WINDOW(window_));
  // Presenting raises the window; the grab then puts keyboard focus in the page.
  gtk_widget_grab_focus(GTK_WIDGET(webview_));
}

void Window::maximize() {
  // The flag makes each later configure event refit a fixed-size window to the work area.
  fills_work_area_ = true;
  gtk_window_maximize(GTK_WINDOW(window_));
  fit_request_to_work_area();
}

// GTK sizes a window that cannot be resized by its request, and the window manager keeps that size when
// it maximises it: a maximised fixed window asks for its monitor's work area, less the frame. The frame
// is known once the window manager has framed the window, so each configure event fits it again.
void Window::fit_request_to_work_area() {
  GdkWindow* native = gtk_widget_get_window(window_);
  if (!fills_work_area_ || !native || gtk_window_get_resizable(GTK_WINDOW(window_))) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), native), &area);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(native, &frame);
  // A 1000×700 frame around a 996×670 window leaves 4 and 30 pixels of decoration, so on a
  // 1920×1050 work area the request becomes 1916×1020.
  const int width = area.width - (frame.width - gdk_window_get_width(native));
  const int height = area.height - (frame.height - gdk_window_get_height(native));
  int requested_width = 0, requested_height = 0;
  gtk_widget_get_size_request(window_, &requested_width, &requested_height);
  // The request is set only when it changes, so the configure event this causes does not set the
  // same size again.
  if (width != requested_width || height != requested_height) gtk_widget_set_size_request(window_, width, height);
}

void Window::note_place() {
  GdkWindow* native = gtk_widget_get_window(window_);
  if (!native) return;
  GdkRectangle frame{};
  gdk_window_get_frame_extents(native, &frame);
  const ScreenArea now{frame.x, frame.y, frame.width, frame.height};
  if (covered_) {
    const auto& was = *covered_;
    // The old area stays covered only if the new frame contains it: a move from x 100 to 120 at
    // the same size uncovers a strip, so the area under the old frame is repainted.
    const bool still_covered = now.x <= was.x && now.y <= was.y && now.x + now.width >= was.x + was.width &&
                               now.y + now.height >= was.y + was.height;
    if (!still_covered) app_.repaint_under(was, *this);
  }
  covered_ = now;
}

void Window::leave_place() {
  if (covered_) app_.repaint_under(*covered_, *this);
  covered_.reset();
}

void Window::repaint(const ScreenArea& area) {
  GdkWindow* native = window_ ? gtk_widget_get_window(window_) : nullptr;
  // Does nothing until the window is realised and mapped.
  if (!native || !gtk_widget_get_mapped(window_)) return;
  int x = 0, y = 0;
  gdk_window_get_origin(native, &x, &y);
  // Turns the screen area into window coordinates: with the origin at (200, 150), an area at (250,
  // 150) starts at (50, 0).
  const GdkRectangle local{area.x - x, area.y - y, area.width, area.height};
  const GdkRectangle whole{0, 0, gdk_window_get_width(native), gdk_window_get_height(native)};
  if (!gdk_rectangle_intersect(&local, &whole, nullptr)) return;
  // Any overlap invalidates the whole window, children included.
  gdk_window_invalidate_rect(native, nullptr, TRUE);
}

void Window::center() {
  // GTK_WIN_POS_CENTER acts at the next show, and a saved place would override it there, so the
  // saved place is dropped.
  place_before_hide_.reset();
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
}

void Window::set_resizable(bool resizable) {
  gtk_window_set_resizable(GTK_WINDOW(window_), resizable);
  fit_request_to_work_area();
}

void Window::set_size(double width, double height) {
  // An explicit size ends the maximised fit, so configure events stop changing the request.
  fills_work_area_ = false;
  const auto limits = this->limits();
  const int inner_width = int(std::lround(fit_side(width, limits.largest_width)));
  const int inner_height = int(std::lround(fit_side(height, limits.largest_height)));
  // A fixed-size window follows its size request, so the request changes too; for a resizable
  // window the resize alone is enough.
  if (!gtk_window_get_resizable(GTK_WINDOW(window_))) gtk_widget_set_size_request(window_, inner_width, inner_height);
  gtk_window_resize(GTK_WINDOW(window_), inner_width, inner_height);
  show_if_shaped();
}

void Window::set_min_size(double width, double height) {
  const auto limits = this->limits();
  GdkGeometry geometry{};
  // Each minimum is clamped to the range from 0 to the largest size the monitors allow.
  geometry.min_width = int(std::lround(std::clamp(width, 0.0, limits.largest_width)));
  geometry.min_height = int(std::lround(std::clamp(height, 0.0, limits.largest_height)));
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void Window::clear_min_size() {
  // Empty hints with no mask remove the minimum size.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, nullptr, GdkWindowHints(0));
}

void Window::set_position(double x, double y) {
  // A move while hidden is where the window is shown next, not the place it had before the hide.
  place_before_hide_.reset();
  // North-west gravity makes the coordinates name the frame's top-left corner.
  gtk_window_set_gravity(GTK_WINDOW(window_), GDK_GRAVITY_NORTH_WEST);
  const double farthest = limits().farthest;
  gtk_window_move(GTK_WINDOW(window_), int(std::lround(fit_place(x, farthest))),
                  int(std::lround(fit_place(y, farthest))));
  show_if_shaped();
}

// Without a window, a scale of 1 is assumed.
WindowLimits Window::limits() const { return window_limits(monitors(), window_ ? scale_factor() : 1); }

void Window::set_always_on_top(bool on_top) { gtk_window_set_keep_above(GTK_WINDOW(window_), on_top); }

void Window::set_decorations(bool decorated) { gtk_window_set_decorated(GTK_WINDOW(window_), decorated); }

void Window::set_background(double red, double green, double blue, double alpha) {
  GdkRGBA colour{red, green, blue, alpha};
  webkit_web_view_set_background_color(webview_, &colour);
}

void Window::make_transparent() {
  clear_native_background();
  set_background(0, 0, 0, 0);
}

void Window::clear_native_background() {
  GdkScreen* screen = gtk_widget_get_screen(window_);
  // When the screen has no RGBA visual, the window keeps its default one.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
  // App-paintable stops GTK from drawing its own background under the page.
  gtk_widget_set_app_paintable(window_, TRUE);
  gtk_widget_queue_draw(window_);
}

void Window::close() {
  // After the destroy handler has run, window_ is null and this does nothing.
  if (window_) gtk_widget_destroy(window_);
}

bool Window::is_visible() const { return gtk_widget_get_visible(window_); }

bool Window::is_minimized() const { return minimized_; }

void Window::unminimize() { gtk_window_deiconify(GTK_WINDOW(window_)); }

int Window::scale_factor() const { return gtk_widget_get_scale_factor(window_); }

bool Window::has_native_window() const { return window_ && gtk_widget_get_window(window_) != nullptr; }

PhysicalPosition Window::outer_position() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  const int scale = scale_factor();
  // Before the window is realised, GTK's own record is used; afterwards the frame extents,
  // decorations included. Both are logical and are scaled to physical pixels: at scale 2, x 100
  // becomes 200.
  if (!gdk) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    return {x * scale, y * scale};
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return {frame.x * scale, frame.y * scale};
}

PhysicalSize Window::outer_size() const {
  GdkWindow* gdk = gtk_widget_get_window(window_);
  const int scale = scale_factor();
  // Uses the same two sources as outer_position, scaled the same way.
  if (!gdk) {
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    return {width * scale, height * scale};
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return {frame.width * scale, frame.height * scale};
}

std::string Window::page_uri() const {
  const char* uri = webview_ ? webkit_web_view_get_uri(webview_) : nullptr;
  // Empty when there is no view or when it has loaded nothing.
  return uri ? uri : "";
}

void Window::call_function(const std::string& body, const nlohmann::ordered_json& string_arguments) {
  if (!webview_) return;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  // Each value must be a JSON string, because get<std::string> throws for any other type.
  for (const auto& [key, value] : string_arguments.items()) {
    g_variant_builder_add(&builder, "{sv}", key.c_str(), g_variant_new_string(value.get<std::string>().c_str()));
  }
  // WebKit only reads the arguments and never sinks them: a floating value would be left behind, with
  // its payload, at every call (every "download-progress" event).
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&builder));
  // Passes no cancellable and no callback, so the call's result and any error are ignored.
  webkit_web_view_call_async_javascript_function(webview_, body.c_str(), -1, arguments, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
  g_variant_unref(arguments);
}

void Window::call_function_once_listening(const std::string& event, const std::string& body,
                                          const nlohmann::ordered_json& string_arguments) {
  // Held until page_listens reports the event; held calls keep their order.
  held_calls_.push_back({event, body, string_arguments});
}

void Window::page_listens(const std::string& event) {
  std::vector<HeldCall> held;
  // Swapping first lets calls for other events go back into held_calls_ while the list is walked,
  // and matching calls run in the order they were held.
  std::swap(held, held_calls_);
  for (auto& call : held) {
    if (call.event == event) {
      call_function(call.body, call.arguments);
    } else {
      held_calls_.push_back(std::move(call));
    }
  }
}

}  // namespace platform
