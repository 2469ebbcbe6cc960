#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace platform {

// One link activation as the page's navigation reports it.
struct LinkClick {
  bool new_window = false;    // the link targets a new window
  unsigned mouse_button = 0;  // 1 is the primary button
  bool ctrl_or_shift = false;
  bool alt_or_command = false;
  std::string url;
};

// Web, mail and telephone links clicked into a new window, or with Ctrl or Shift, go to the
// desktop's handler instead of the page.
bool opens_in_desktop_handler(const LinkClick& click);

// Hands such clicks in the view's pages to the desktop's default handler. Main thread only.
void install_link_policy(WebKitWebView* view);

}  // namespace platform
