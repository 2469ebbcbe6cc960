/*
 * Registers the application as the desktop's handler for one of its configured schemes, and
 * reports deep links found in launch arguments. Registration checks the scheme, finds the running
 * executable through /proc and atomically writes a .desktop entry into the user's applications
 * folder. It then runs xdg-mime asynchronously, and the reply settles only when xdg-mime exits.
 * The constructor hooks command lines forwarded from later launches and emits their links as an
 * event.
 */
#include "platform/facilities/deep_link_facility.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/application.hpp"
#include "platform/atomic_file.hpp"
#include "platform/deep_links.hpp"
#include "platform/scheme_handler_entry.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Requires a non-null error: it reads the message, then frees the error.
std::string take_message(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

// Makes the entry the default handler of the scheme; the reply follows xdg-mime's exit.
void make_default_handler(const std::string& entry_name, const std::string& scheme, std::shared_ptr<Reply> reply) {
  const std::string mime_type = "x-scheme-handler/" + scheme;
  const char* argv[] = {"xdg-mime", "default", entry_name.c_str(), mime_type.c_str(), nullptr};
  GError* error = nullptr;
  // Stdout is silenced. If spawning fails, the reply is rejected at once and no callback is
  // installed.
  GSubprocess* process = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error);
  if (!process) return reply->reject("deep-link.register: " + take_message(error));
  g_subprocess_wait_check_async(
      process, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The heap shared_ptr passed as user data keeps the Reply alive until xdg-mime exits, and
        // is deleted here.
        std::unique_ptr<std::shared_ptr<Reply>> reply(static_cast<std::shared_ptr<Reply>*>(data));
        GError* failure = nullptr;
        if (g_subprocess_wait_check_finish(G_SUBPROCESS(source), result, &failure)) {
          (*reply)->resolve("null");
        } else {
          (*reply)->reject("deep-link.register: xdg-mime: " + take_message(failure));
        }
        // Releases the reference g_subprocess_newv returned, so the process object lives exactly
        // until this callback.
        g_object_unref(source);
      },
      new std::shared_ptr<Reply>(std::move(reply)));
}

void register_scheme(Application& app, FacilityCall& call) {
  const auto& schemes = app.context().deep_link_schemes;
  const auto& args = call.args;
  // A missing or non-string protocol becomes an empty scheme, which is checked against the
  // configured list like any other.
  const std::string scheme =
      args.contains("protocol") && args["protocol"].is_string() ? args["protocol"].get<std::string>() : std::string();
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
    return call.reply->reject("deep-link.register: the scheme \"" + scheme + "\" is not the application's");
  }
  std::error_code error;
  // The entry must start this exact binary, so its path is read from the /proc link of the running
  // process.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return call.reply->reject("deep-link.register: cannot find the program: " + error.message());
  const fs::path folder = fs::path(g_get_user_data_dir()) / "applications";
  fs::create_directories(folder, error);
  if (error) return call.reply->reject("deep-link.register: cannot create " + folder.string() + ": " + error.message());
  // The entry name depends only on the identifier, so registering again overwrites the same file.
  // The entry lists all configured schemes, not just the one requested.
  const std::string entry_name = app.context().identifier + "-handler.desktop";
  auto written = write_file_atomically((folder / entry_name).string(),
                                       scheme_handler_entry(app.context().product_name, executable.string(), schemes));
  if (!written) return call.reply->reject("deep-link.register: " + written.error());
  make_default_handler(entry_name, scheme, call.reply);
}

}  // namespace

DeepLinkFacility::DeepLinkFacility(Application& app) {
  // Runs for each command line forwarded from a later launch, and emits only when at least one
  // link is found.
  app.on_remote_command_line([](Application& app, const std::vector<std::string>& args) {
    const auto links = deep_link_arguments(args, app.context().deep_link_schemes);
    if (!links.empty()) app.emit(kDeepLinkNotice, links);
  });
}

void DeepLinkFacility::call(Application& app, FacilityCall call) {
  if (call.operation == "register") return register_scheme(app, call);
  if (call.operation == "get_current") {
    const auto links = deep_link_arguments(app.launch_args(), app.context().deep_link_schemes);
    return call.reply->resolve(links.empty() ? "null" : ordered_json(links).dump());
  }
  call.reply->reject("deep-link." + call.operation + " is not available");
}

}  // namespace platform
