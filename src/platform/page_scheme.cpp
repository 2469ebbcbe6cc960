/*
 * Serves the app's own page scheme from the bundled assets. Each request's path goes to
 * assets::serve, and the result is streamed back with its content type, or the request is finished
 * with a not-found error.
 */
#include "platform/page_scheme.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "assets/serve.hpp"
#include "platform/application.hpp"

namespace platform {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is looked up as the empty path.
  auto file = assets::serve(path ? path : "");
  if (!file) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap and is freed by the GBytes free function, so the bytes outlive this
  // call for as long as the stream holds them.
  auto* body = new std::string(std::move(file->body));
  const auto size = gint64(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owner) { delete static_cast<std::string*>(owner); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The memory stream holds its own reference, so ours is dropped at once.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  const std::string content_type(file->content_type);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  if (content_type == "text/html") {
    // The bridge cannot tell which frame posted a message, so no frame from elsewhere may load at all.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", "frame-src 'self'");
    webkit_uri_scheme_response_set_http_headers(response, headers);
  }
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's own references once the response is handed over.
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The scheme is registered as secure and CORS-enabled for WebKit's security checks.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace platform
