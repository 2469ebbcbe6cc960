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

void apply_render_policy(WebKitWebView* view) {
  static const bool hardware_gl = has_render_node("/dev/dri");
  if (hardware_gl) return;
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace platform
