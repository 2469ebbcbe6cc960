#pragma once

#include <filesystem>

typedef struct _WebKitSettings WebKitSettings;

namespace platform {

// A DRI render node ("renderD128" and on) in the folder is what a hardware GL driver opens.
bool has_render_node(const std::filesystem::path& dri_folder);

// Settings for a new view (the caller owns the reference). Where the machine has no render node,
// WebKit's GL would run on Mesa's software rasteriser and cost more CPU than it saves: the view
// then draws without accelerated compositing. The machine is probed once per process. The
// settings must be given when the view is made: a related view's page already lives in a running
// web process, and switching its policy there crashes that process. Main thread only.
WebKitSettings* new_view_settings();

}  // namespace platform
