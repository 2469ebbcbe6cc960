/*
 * Carries a page call's answer back through WebKit. Resolve, reject or destruction each try to
 * claim the reply through an atomic flag, and only the first succeeds. The answer is posted to the
 * main thread, which then releases the references the constructor took.
 */
#include "platform/webkit_reply.hpp"

#include <webkit2/webkit2.h>

#include "platform/main_thread.hpp"

namespace platform {
namespace {

void answer(WebKitScriptMessageReply* reply, JSCContext* js, std::string text, bool ok) {
  run_on_main([reply, js, text = std::move(text), ok] {
    if (ok) {
      // A resolved answer reaches the page as a string holding the JSON text.
      JSCValue* value = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    } else {
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
}

}  // namespace

WebKitReply::WebKitReply(WebKitScriptMessageReply* reply, JSCContext* js)
    : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}

WebKitReply::~WebKitReply() {
  // A call that nobody answered must not leave the page's promise pending forever.
  if (claim()) answer(reply_, js_, "call ended without a reply", false);
}

void WebKitReply::resolve(const std::string& json_text) {
  if (claim()) answer(reply_, js_, json_text, true);
}

void WebKitReply::reject(const std::string& text) {
  if (claim()) answer(reply_, js_, text, false);
}

}  // namespace platform
