// Preloaded into the application for the float-window round: the main page asks for its float window
// at start-up, and this keeps that first request from reaching the native side, so that "main alone"
// can be measured before the benchmark opens the float window itself. The main window's page gets a
// script that refuses the page's own request, notes it in window.__benchFloatHeld, and lets every
// request through once the benchmark has set window.__benchFloatAllowed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

// The web processes must start exactly as they would without the preload.
__attribute__((constructor)) static void keep_hold_to_this_process(void) { unsetenv("LD_PRELOAD"); }

static const char* hold_script =
    "(() => {\n"
    "  const handler = Object.getPrototypeOf(window.webkit.messageHandlers.ipc)\n"
    "  const post = handler.postMessage\n"
    "  handler.postMessage = function (message) {\n"
    "    let asked = null\n"
    "    try { asked = JSON.parse(message) } catch {}\n"
    "    if (!window.__benchFloatAllowed && asked?.cmd === 'plugin:webview|create_webview_window' &&\n"
    "        asked.args?.options?.label === 'float') {\n"
    "      window.__benchFloatHeld = true\n"
    "      return Promise.reject(new Error('float window held back by the benchmark'))\n"
    "    }\n"
    "    return post.call(this, message)\n"
    "  }\n"
    "})()\n";

// Window "main" is made first, and each window registers the handler on a content manager of its own.
gboolean webkit_user_content_manager_register_script_message_handler_with_reply(WebKitUserContentManager* manager,
                                                                                const char* name,
                                                                                const char* world_name) {
  static gboolean (*real)(WebKitUserContentManager*, const char*, const char*);
  static gboolean held;
  if (!real) {
    real = (gboolean(*)(WebKitUserContentManager*, const char*, const char*))dlsym(
        RTLD_NEXT, "webkit_user_content_manager_register_script_message_handler_with_reply");
  }
  if (!held) {
    held = TRUE;
    WebKitUserScript* script = webkit_user_script_new(hold_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return real(manager, name, world_name);
}
