#include "platform/render_policy.hpp"

#include <webkit2/webkit2.h>

#include <system_error>

namespace platform {

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

WebKitSettings* new_view_settings() {
  static const bool hardware_gl = has_render_node("/dev/dri");
  WebKitSettings* settings = webkit_settings_new();
  if (!hardware_gl)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace platform
