/*
 * Starts the application: it prepares rendering and builds the generated context on a large-stack
 * thread. It then registers facilities, setup and the command dispatcher, runs the main loop and
 * ends the process. Registration has to come before app.run, and a failure at any stage ends the
 * process with a message on stderr.
 */
#include "shell/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "context/app_context.hpp"
#include "platform/application.hpp"
#include "platform/facilities/app_facility.hpp"
#include "platform/facilities/deep_link_facility.hpp"
#include "platform/facilities/dialog_facility.hpp"
#include "platform/facilities/event_facility.hpp"
#include "platform/facilities/fs_facility.hpp"
#include "platform/facilities/opener_facility.hpp"
#include "platform/facilities/path_facility.hpp"
#include "platform/facilities/shell_facility.hpp"
#include "platform/facilities/webview_facility.hpp"
#include "platform/facilities/window_facility.hpp"
#include "platform/render_policy.hpp"
#include "shell/dispatcher.hpp"
#include "shell/second_instance.hpp"
#include "shell/setup.hpp"

namespace shell {
namespace {

// 8 × 1024 × 1024 = 8388608 bytes, the size named in the failure message below.
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Shared with the builder thread through its void* argument; it stays empty when construction
// throws.
struct ContextBuild {
  std::optional<context::AppContext> context;
};

// Flushes stderr before abort so the message survives the abnormal ending.
[[noreturn]] void panic(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// The context is built on a thread of its own with a generous stack, as the webview host expects.
context::AppContext build_context() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  ContextBuild build;
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "app-context");
        // Any exception is swallowed so it cannot cross the thread boundary; the empty optional
        // reports it instead.
        try {
          static_cast<ContextBuild*>(data)->context.emplace(context::make_app_context());
        } catch (...) {
        }
        return nullptr;
      },
      &build);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number instead of setting errno, hence strerror(started).
  if (started != 0) panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(started));
  // Joining before reading build keeps the stack object alive and makes its result visible.
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::fprintf(stderr, "the generated application context panicked during its creation\n");
    std::exit(101);
  }
  return std::move(*build.context);
}

}  // namespace

void run(int argc, char** argv) {
  // Rendering is prepared before the Application object exists, based on whether hardware GL is
  // available.
  platform::prepare_renderer(platform::machine_has_hardware_gl());
  platform::Application app(build_context());
  // Single instance is the application itself; its hand-over goes to on_second_instance.
  app.add_facility(std::make_unique<platform::OpenerFacility>());
  app.add_facility(std::make_unique<platform::ShellFacility>());
  app.add_facility(std::make_unique<platform::DeepLinkFacility>(app));
  app.add_facility(std::make_unique<platform::FsFacility>());
  app.add_facility(std::make_unique<platform::DialogFacility>());
  app.on_second_instance(on_second_instance);
  app.add_facility(std::make_unique<platform::WindowFacility>());
  app.add_facility(std::make_unique<platform::WebviewFacility>());
  app.add_facility(std::make_unique<platform::EventFacility>());
  app.add_facility(std::make_unique<platform::PathFacility>());
  app.add_facility(std::make_unique<platform::AppFacility>());
  app.on_setup(on_setup);
  // Native command calls reach the shell's command table through this dispatcher.
  app.set_dispatcher(dispatch_command);
  const int status = app.run(argc, argv);
  // A nonzero status aborts, so the lines after this run only with status 0.
  if (status != 0) panic("error while running the application: exit status " + std::to_string(status));
  // Transfers and extractions run on threads of their own and may still be busy: ending the process
  // here, without unwinding, keeps them from outliving the managers they report to.
  std::fflush(nullptr);
  // quick_exit runs no static destructors or atexit handlers and need not flush stdio, hence the
  // flush of every stream just before.
  std::quick_exit(status);
}

}  // namespace shell
