#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "platform/facility.hpp"
#include "platform/permissions.hpp"
#include "platform/reply.hpp"
#include "platform/window.hpp"
#include "support/app_handle.hpp"
#include "support/runtime.hpp"
#include "support/shared_state.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;

namespace platform {

// The scheme our pages are served under; their origin is "<scheme>://localhost".
inline constexpr const char* kPageScheme = "quillora-app";

// One call of a page to the application's own command table.
struct CommandCall {
  std::string name;
  nlohmann::ordered_json args;
  std::string window;
  std::shared_ptr<Reply> reply;
};

// The webview host: single instance, windows by label, the bridge, facilities, shared state.
class Application final : public support::AppHandle {
 public:
  // Returns whether the name belongs to the application; unhandled calls are refused by the webview host.
  using Dispatcher = std::function<bool(Application&, CommandCall&)>;
  using SetupHook = std::function<void(Application&)>;
  using SecondInstanceHook = std::function<void(Application&, std::vector<std::string> args, std::string cwd)>;
  using CommandLineListener = std::function<void(Application&, const std::vector<std::string>& args)>;

  explicit Application(context::AppContext context);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  void add_facility(std::unique_ptr<Facility> facility);
  void on_setup(SetupHook hook) { setup_ = std::move(hook); }
  void on_second_instance(SecondInstanceHook hook) { second_instance_ = std::move(hook); }
  void set_dispatcher(Dispatcher dispatcher) { dispatcher_ = std::move(dispatcher); }
  // Facilities that follow later launches: called on the main thread, before the second-instance hook.
  void on_remote_command_line(CommandLineListener listener) { remote_listeners_.push_back(std::move(listener)); }

  // Runs until the last window closes. Returns the process exit status.
  int run(int argc, char** argv);

  bool emit(const std::string& event, const nlohmann::ordered_json& payload) override;
  bool emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload);

  const context::AppContext& context() const { return context_; }
  support::SharedState& state() { return state_; }
  support::Runtime& runtime() { return *runtime_; }
  const std::string& app_data_dir() const { return app_data_dir_; }
  const std::vector<std::string>& launch_args() const { return launch_args_; }
  bool automation() const { return automation_; }

  // Main thread only.
  Window* window(const std::string& label) override;
  std::vector<Window*> windows();
  Window& create_window(const context::WindowConfig& config);
  WebKitWebContext* web_context() const { return web_context_; }

  // The bridge's entry: every message a page posts to "ipc" arrives here.
  void handle_message(Window& window, const std::string& message, std::shared_ptr<Reply> reply);

  // Called by Window when its native window is gone.
  void forget_window(const std::string& label);
  // Called by Window when it leaves `area`: the others paint what it showed there.
  void repaint_under(const ScreenArea& area, const Window& leaving);

  // The command-line hand-over of the single-instance facility.
  void start_first_instance(const std::vector<std::string>& args);
  void hand_over_second_instance(std::vector<std::string> args, std::string cwd);

 private:
  void route_facility(Window& window, const std::string& name, nlohmann::ordered_json args, bool local,
                      std::shared_ptr<Reply> reply);

  context::AppContext context_;
  std::string app_data_dir_;
  PermissionSet permissions_;
  std::unique_ptr<support::Runtime> runtime_;
  support::SharedState state_;
  std::map<std::string, std::unique_ptr<Facility>> facilities_;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  Dispatcher dispatcher_;
  SetupHook setup_;
  SecondInstanceHook second_instance_;
  std::vector<CommandLineListener> remote_listeners_;
  std::vector<std::string> launch_args_;
  bool automation_ = false;
  bool started_ = false;
  GtkApplication* gtk_app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
};

}  // namespace platform
