#pragma once

#include <filesystem>

typedef struct _WebKitWebView WebKitWebView;

namespace platform {

// A DRI render node ("renderD128" and on) in the folder is what a hardware GL driver opens.
bool has_render_node(const std::filesystem::path& dri_folder);

// Where the machine has no render node, WebKit's GL would run on Mesa's software rasteriser and
// cost more CPU than it saves: the view then draws without accelerated compositing. The machine is
// probed once per process. Main thread only.
void apply_render_policy(WebKitWebView* view);

}  // namespace platform
