// A bare GTK 3 + WebKitGTK window, the peer the shell is measured against: one 1500 x 800 window
// showing the built front end from disk through a scheme of its own.
//
//   bare_window PAGE_DIR [--automation]
//
// Like the shell it answers "ipc" messages (with the shell's reply texts, without any dispatch), and
// with --automation it lets WebKitWebDriver drive its window.
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

// Shows the files under PAGE_DIR in a 1500 x 800 WebKit view through a custom "bare" scheme and
// answers each "ipc" script message with one of two fixed reply texts. main registers the scheme
// and marks it secure and CORS-enabled, connects the message signal and registers the handler on a
// content manager, and then creates the view on that context and manager. serve reads each
// requested file whole into memory and sets its content type from the file suffix. With
// --automation, an automation session is handed this one view instead of a new one.
static const char* page_dir;
static const char* greeting_reply = "\"Hello, Ann! You've been greeted from the native side!\"";
static char* big_reply;

// Walks the table in order and returns the first suffix that matches, so "/app.js" gives
// text/javascript; any other suffix gives application/octet-stream.
static const char* content_type(const char* path) {
  static const char* types[][2] = {
      {".html", "text/html"},    {".js", "text/javascript"}, {".css", "text/css"},          {".png", "image/png"},
      {".svg", "image/svg+xml"}, {".woff2", "font/woff2"},   {".json", "application/json"},
  };
  for (size_t i = 0; i < G_N_ELEMENTS(types); i++) {
    if (g_str_has_suffix(path, types[i][0])) return types[i][1];
  }
  return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!path || !*path || strcmp(path, "/") == 0) path = "/index.html";
  char* file = g_build_filename(page_dir, path, NULL);
  char* body = NULL;
  gsize length = 0;
  GError* error = NULL;
  // A path containing ".." is refused without reading anything, which leaves error NULL; the next
  // line then makes a not-found error so finish_error always receives one.
  if (strstr(path, "..") || !g_file_get_contents(file, &body, &length, &error)) {
    if (!error) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(file);
    return;
  }
  // The stream takes over body and frees it with g_free, so body is not freed here; the local
  // references to response and stream are dropped only after the request has been finished.
  GInputStream* stream = g_memory_input_stream_new_from_data(body, (gssize)length, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)length);
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_free(file);
}

// The result is 1024 * 1024 letters cycling a to z between two quotes, 1 MiB + 2 bytes, which the
// initial size covers; g_string_free with FALSE hands the characters to the caller, and on_ipc
// keeps them in big_reply until exit.
static char* big_json_string(void) {
  const gsize size = 1024 * 1024;
  GString* text = g_string_sized_new(size + 2);
  g_string_append_c(text, '"');
  for (gsize i = 0; i < size; i++) g_string_append_c(text, (char)('a' + i % 26));
  g_string_append_c(text, '"');
  return g_string_free(text, FALSE);
}

// The same reply texts the shell gives: the greeting, or the 1 MiB file as a JSON string.
static gboolean on_ipc(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                       gpointer unused) {
  char* text = jsc_value_to_string(message);
  const char* answer = greeting_reply;
  // Any message whose text contains "read_text_file" anywhere gets the big string, built on the
  // first such message only; every other message gets the greeting.
  if (strstr(text, "read_text_file")) {
    if (!big_reply) big_reply = big_json_string();
    answer = big_reply;
  }
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_free(text);
  return TRUE;
}

// Returning the existing view makes the WebDriver session drive this window rather than open
// another.
static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer view) { return view; }

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer view) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

int main(int argc, char** argv) {
  // gtk_init runs before the argument check, so GTK's own options are removed from argv before
  // PAGE_DIR and --automation are read.
  gtk_init(&argc, &argv);
  if (argc < 2) {
    fprintf(stderr, "usage: bare_window PAGE_DIR [--automation]\n");
    return 2;
  }
  page_dir = argv[1];
  const gboolean automation = argc > 2 && strcmp(argv[2], "--automation") == 0;

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  g_signal_connect(manager, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc", NULL);
  // is-controlled-by-automation is given at construction, together with the context and content
  // manager that carry the scheme and the ipc handler.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager, "is-controlled-by-automation", automation, NULL));
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1500, 800);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  // A close request from the page destroys the window, and its destroy handler ends gtk_main.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
