/*
 * Bridges GIO's asynchronous launch of a URI's default handler to a LaunchDone callback, and
 * builds LaunchDone callbacks that settle a shared Reply.
 */
#include "platform/desktop_launch.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace platform {
namespace {

// Copies the GError message and frees the error, so the caller holds no GLib memory; a null error
// gives "unknown error".
std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

}  // namespace

LaunchDone answer_when_launched(std::shared_ptr<Reply> reply, std::string what) {
  return [reply = std::move(reply), what = std::move(what)](std::optional<std::string> error) {
    if (error) {
      reply->reject(what + ": " + *error);
    } else {
      reply->resolve("null");
    }
  };
}

void open_with_default_handler(const std::string& uri, LaunchDone done) {
  GdkAppLaunchContext* launch = gdk_display_get_app_launch_context(gdk_display_get_default());
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(launch), nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Takes ownership of the heap LaunchDone allocated at the call site, and deletes it after
        // its single call.
        std::unique_ptr<LaunchDone> done(static_cast<LaunchDone*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)(std::nullopt);
        } else {
          (*done)(take_message(error));
        }
      },
      new LaunchDone(std::move(done)));
  // gdk_display_get_app_launch_context returns a new reference, released here once the launch has
  // been started.
  g_object_unref(launch);
}

}  // namespace platform
