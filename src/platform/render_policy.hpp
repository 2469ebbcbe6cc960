#pragma once

#include <filesystem>

typedef struct _WebKitSettings WebKitSettings;

namespace platform {

// A DRI render node ("renderD128" and on) in the folder is what a hardware GL driver opens.
bool has_render_node(const std::filesystem::path& dri_folder);

// Whether the machine has a hardware GL driver to open, probed once per process.
bool machine_has_hardware_gl();

// Without hardware GL, turns WebKit's DMABuf renderer off for this process and the web processes
// it starts, unless the environment already names a choice. That renderer serves accelerated
// compositing, which such a machine's views never use (see `new_view_settings`), yet its check of
// the GL stack runs when the web context is made and loads Mesa's software rasteriser on the main
// thread before the first web process may start; without it, the same set-up runs alongside that
// process's start. Call before any other thread starts: it changes the environment.
void prepare_renderer(bool hardware_gl);

// Settings for a new view (the caller owns the reference). Without hardware GL, WebKit's GL would
// run on Mesa's software rasteriser and cost more CPU than it saves: the view then draws without
// accelerated compositing. The settings must be given when the view is made: a related view's page
// already lives in a running web process, and switching its policy there crashes that process.
// Main thread only.
WebKitSettings* new_view_settings();

}  // namespace platform
