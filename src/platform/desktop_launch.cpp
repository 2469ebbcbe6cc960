#include "platform/desktop_launch.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace platform {
namespace {

constexpr int kFileManagerTimeoutMs = 5000;

std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

std::string uri_of(GFile* file) {
  char* uri = g_file_get_uri(file);
  std::string text(uri);
  g_free(uri);
  return text;
}

struct Reveal {
  std::string folder_uri;
  LaunchDone done;
};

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
        std::unique_ptr<LaunchDone> done(static_cast<LaunchDone*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*done)(std::nullopt);
        } else {
          (*done)(take_message(error));
        }
      },
      new LaunchDone(std::move(done)));
  g_object_unref(launch);
}

void reveal_in_file_manager(const std::string& path, LaunchDone done) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFile* parent = g_file_get_parent(file);
  const std::string item_uri = uri_of(file);
  auto* reveal = new Reveal{parent ? uri_of(parent) : item_uri, std::move(done)};
  if (parent) g_object_unref(parent);
  g_object_unref(file);

  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) {
    std::unique_ptr<Reveal> owned(reveal);
    open_with_default_handler(owned->folder_uri, std::move(owned->done));
    return;
  }
  const char* items[] = {item_uri.c_str(), nullptr};
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (answer) {
          g_variant_unref(answer);
          reveal->done(std::nullopt);
          return;
        }
        // No file manager on the bus: the folder itself is the next best thing.
        open_with_default_handler(reveal->folder_uri, std::move(reveal->done));
      },
      reveal);
  g_object_unref(bus);
}

}  // namespace platform
