/*
 * Builds paths under GLib's XDG user folders.
 */
#include "platform/app_paths.hpp"

#include <glib.h>

namespace platform {

std::string app_data_dir(const std::string& identifier) {
  return std::string(g_get_user_data_dir()) + "/" + identifier;
}

std::string download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // Without a configured download folder, falls back to Downloads in the home directory.
  return dir ? dir : std::string(g_get_home_dir()) + "/Downloads";
}

}  // namespace platform
