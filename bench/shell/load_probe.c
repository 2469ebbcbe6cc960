// Preloaded into the program under measurement: reports when its first web view finishes its first
// load, on the clock Node's process.hrtime uses, so neither program needs code of its own for it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <webkit2/webkit2.h>

// The web processes must start exactly as they would without the probe.
__attribute__((constructor)) static void keep_probe_to_this_process(void) { unsetenv("LD_PRELOAD"); }

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer unused) {
  static gboolean reported;
  if (event != WEBKIT_LOAD_FINISHED || reported) return;
  reported = TRUE;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "load-probe: finished %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fflush(stderr);
}

void webkit_web_view_load_uri(WebKitWebView* view, const gchar* uri) {
  static void (*real)(WebKitWebView*, const gchar*);
  if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  real(view, uri);
}
