/*
 * Decides once per process whether WebKit may use hardware GL, by looking for a DRI render node,
 * and applies that choice to the environment and to each new view's settings.
 */
#include "platform/render_policy.hpp"

#include <webkit2/webkit2.h>

#include <system_error>

namespace platform {

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  // Errors end the scan quietly, so a missing or unreadable folder counts as having no render
  // node.
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

void prepare_renderer(bool hardware_gl) {
  if (!hardware_gl) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

bool machine_has_hardware_gl() {
  static const bool found = has_render_node("/dev/dri");
  return found;
}

WebKitSettings* new_view_settings() {
  WebKitSettings* settings = webkit_settings_new();
  if (!machine_has_hardware_gl())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace platform
