/*
 * Describes the default display's monitors for the window facility, converting GDK's logical
 * geometry to physical pixels.
 */
#include "platform/monitors.hpp"

#include <gtk/gtk.h>

namespace platform {
namespace {

Monitor describe(GdkMonitor* monitor) {
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  // Geometry is logical, so a 1920 by 1080 monitor at scale 2 is reported as 3840 by 2160; a
  // missing model gives an empty name.
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {model ? model : "",     geometry.x * scale,      geometry.y * scale,
          geometry.width * scale, geometry.height * scale, double(scale)};
}

}  // namespace

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // Falls back to index 0 only when the display has at least one monitor.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  return describe(monitor);
}

std::vector<Monitor> monitors() {
  std::vector<Monitor> all;
  GdkDisplay* display = gdk_display_get_default();
  // Without a display the list is empty.
  if (!display) return all;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    all.push_back(describe(gdk_display_get_monitor(display, i)));
  return all;
}

}  // namespace platform
