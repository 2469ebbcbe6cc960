/*
 * Hosts the GTK and WebKit application: one GApplication handling its own command line, windows
 * kept by label, and the bridge routing page messages to facilities, after a permission check, or
 * to the command dispatcher. The first launch builds the web context and the declared windows;
 * later launches go to listeners and the second-instance hook. Events reach pages on the main
 * thread as one DOM event.
 */
#include "platform/application.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <asio/post.hpp>
#include <exception>

#include "platform/app_paths.hpp"
#include "platform/main_thread.hpp"
#include "platform/message_reading.hpp"
#include "platform/page_scheme.hpp"

namespace platform {
namespace {

using nlohmann::ordered_json;

constexpr const char* kAutomationFlag = "--automation";

// Every application event reaches every page as one DOM event; the page's client picks by name.
constexpr const char* kEventBody =
    "window.dispatchEvent(new CustomEvent('quillora-app-event', "
    "{ detail: { event: event, payload: JSON.parse(payload) } }));";

// Matches the bare origin or the origin followed by a slash, so a host such as localhost2 under
// the same scheme does not count.
bool is_local_page(const std::string& uri) {
  const std::string origin = std::string(kPageScheme) + "://localhost";
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

std::string page_uri(const std::string& url) {
  std::string path = url;
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  return std::string(kPageScheme) + "://localhost" + path;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self);

}  // namespace

Application::Application(context::AppContext context)
    : context_(std::move(context)),
      app_data_dir_(platform::app_data_dir(context_.identifier)),
      permissions_(context_.capability, app_data_dir_),
      runtime_(std::make_unique<support::Runtime>()) {}

Application::~Application() {
  // Windows go first, while the web context they were made with still exists; the runtime goes
  // last.
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
  runtime_.reset();
}

void Application::add_facility(std::unique_ptr<Facility> facility) {
  auto name = facility->name();
  facilities_[name] = std::move(facility);
}

int Application::run(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  // With this flag every launch's arguments come through the command-line signal, later launches'
  // forwarded from their own process.
  gtk_app_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(gtk_app_, "command-line", G_CALLBACK(on_command_line), this);
  const int status = g_application_run(G_APPLICATION(gtk_app_), argc, argv);
  windows_.clear();
  g_object_unref(gtk_app_);
  gtk_app_ = nullptr;
  return status;
}

namespace {

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  auto* app = static_cast<Application*>(self);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  // A local command line means this process is the first instance; a remote one is a later launch.
  if (!g_application_command_line_get_is_remote(command_line)) {
    app->start_first_instance(args);
  } else {
    const char* cwd = g_application_command_line_get_cwd(command_line);
    app->hand_over_second_instance(std::move(args), cwd ? cwd : "");
  }
  return 0;
}

}  // namespace

void Application::start_first_instance(const std::vector<std::string>& args) {
  // Only the first call sets up; any repeat is ignored.
  if (started_) return;
  started_ = true;
  launch_args_ = args;
  // Index 0, the program's own name, is skipped; the flag anywhere after it turns automation on.
  for (std::size_t i = 1; i < args.size(); ++i) automation_ = automation_ || args[i] == kAutomationFlag;

  web_context_ = webkit_web_context_new();
  // The page scheme is registered before any web view exists on this context.
  register_page_scheme(web_context_);
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    // Each automation session is told the product name and version, and gets the main window's web
    // view for new views, or none when that window is absent.
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* app = static_cast<Application*>(self);
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, app->context().product_name.c_str());
                       webkit_application_info_set_version(info, guint64(app->context().version.major),
                                                           guint64(app->context().version.minor),
                                                           guint64(app->context().version.patch));
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                                          Window* main = static_cast<Application*>(self)->window("main");
                                          return main ? main->webview() : nullptr;
                                        }),
                                        app);
                     }),
                     this);
  }
  // Declared windows are shown once, after the setup hook has placed them: a window mapped, withdrawn
  // and mapped again before the window manager has taken it in may stay unmapped for good.
  for (auto config : context_.windows) {
    // Declared windows start hidden whatever their config says; the copy leaves context_ unchanged
    // for the showing loop below.
    config.visible = false;
    create_window(config);
  }
  if (setup_) setup_(*this);
  for (const auto& config : context_.windows) {
    Window* declared = window(config.label);
    // Shown only if still declared visible, still present and not already shown by the setup hook.
    if (config.visible && declared && !declared->is_visible()) declared->show();
  }
}

void Application::hand_over_second_instance(std::vector<std::string> args, std::string cwd) {
  // Listeners run here on the calling thread, before the hook and with the arguments intact; the
  // hook runs later on the runtime's executor.
  for (auto& listener : remote_listeners_) listener(*this, args);
  if (!second_instance_) return;
  asio::post(runtime_->executor(), [this, args = std::move(args), cwd = std::move(cwd)]() mutable {
    second_instance_(*this, std::move(args), std::move(cwd));
  });
}

Window& Application::create_window(const context::WindowConfig& config) {
  // All our pages come from one origin: a new window's page joins the web process of one already open.
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.begin()->second->webview();
  auto window = std::make_unique<Window>(*this, config, automation_, related);
  Window& created = *window;
  // A label already in use replaces, and so destroys, the Window stored under it.
  windows_[config.label] = std::move(window);
  gtk_application_add_window(gtk_app_, GTK_WINDOW(created.widget()));
  webkit_web_view_load_uri(created.webview(), page_uri(config.url).c_str());
  if (config.visible) {
    // A declared window is the application's own; any other belongs to the page that made it.
    const bool declared = std::any_of(context_.windows.begin(), context_.windows.end(),
                                      [&](const auto& entry) { return entry.label == config.label; });
    if (declared) {
      created.show_once_committed();
    } else {
      created.show_once_shaped();
    }
  }
  return created;
}

Window* Application::window(const std::string& label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

std::vector<Window*> Application::windows() {
  std::vector<Window*> all;
  for (auto& [label, window] : windows_) all.push_back(window.get());
  return all;
}

void Application::forget_window(const std::string& label) { windows_.erase(label); }

void Application::repaint_under(const ScreenArea& area, const Window& leaving) {
  for (auto& [label, window] : windows_) {
    if (window.get() != &leaving) window->repaint(area);
  }
}

bool Application::emit(const std::string& event, const ordered_json& payload) {
  // The payload is serialized here on the caller's thread; invalid UTF-8 in strings becomes the
  // replacement character instead of throwing.
  std::string text = payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  run_on_main([this, event, text = std::move(text)] {
    for (Window* window : windows()) window->call_function(kEventBody, {{"event", event}, {"payload", text}});
  });
  return true;
}

bool Application::emit_to(const std::string& label, const std::string& event, const ordered_json& payload) {
  std::string text = payload.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  run_on_main([this, label, event, text = std::move(text)] {
    // The label is looked up on the main thread when the call runs, so a window closed meanwhile
    // gets nothing.
    if (Window* window = this->window(label)) window->call_function(kEventBody, {{"event", event}, {"payload", text}});
  });
  return true;
}

void Application::handle_message(Window& window, const std::string& message, std::shared_ptr<Reply> reply) {
  auto read = read_message(message);
  if (!read) {
    reply->reject(read.error());
    return;
  }
  auto& [name, args] = read.value();
  // Whether the page is the application's own is judged from the window's current URI.
  const bool local = is_local_page(window.page_uri());
  if (name.rfind("plugin:", 0) == 0) {
    // Facility calls go on even from outside pages, with the permission set deciding by `local`;
    // seven characters strip the "plugin:" prefix.
    route_facility(window, name.substr(7), std::move(args), local, std::move(reply));
    return;
  }
  if (!local) {
    reply->reject("command " + name + " not allowed for pages outside the application");
    return;
  }
  CommandCall call{name, std::move(args), window.label(), reply};
  // Refused when no dispatcher is set or it does not claim the name.
  if (!dispatcher_ || !dispatcher_(*this, call)) reply->reject("command " + name + " not found");
}

void Application::route_facility(Window& window, const std::string& name, ordered_json args, bool local,
                                 std::shared_ptr<Reply> reply) {
  // Split at the first bar: "fs|read" gives facility "fs" and operation "read"; without a bar the
  // operation is empty.
  const auto bar = name.find('|');
  const std::string facility_name = name.substr(0, bar);
  const std::string operation = bar == std::string::npos ? "" : name.substr(bar + 1);
  auto found = facilities_.find(facility_name);
  FacilityRequest request{facility_name, operation, window.label(), local, std::nullopt};
  // A target is asked only of an existing facility for a scoped operation; the permission check
  // runs before the existence check, so its refusal comes first.
  if (found != facilities_.end() && PermissionSet::is_scoped(facility_name, operation)) {
    request.target = found->second->target(*this, operation, args);
  }
  if (auto refusal = permissions_.check(request)) {
    reply->reject(*refusal);
    return;
  }
  if (found == facilities_.end()) {
    reply->reject("plugin " + facility_name + " not found");
    return;
  }
  try {
    found->second->call(*this, FacilityCall{operation, std::move(args), window.label(), request.target, reply});
  } catch (const std::exception& failure) {
    reply->reject(failure.what());
  }
}

}  // namespace platform
