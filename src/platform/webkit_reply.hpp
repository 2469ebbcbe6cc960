#pragma once

#include <atomic>

#include "platform/reply.hpp"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace platform {

// A reply to the page's "ipc" message handler; the page sees a resolved or rejected promise.
class WebKitReply final : public Reply {
 public:
  // `js` is the script context the message came from; the answer is made in it.
  WebKitReply(WebKitScriptMessageReply* reply, JSCContext* js);
  ~WebKitReply() override;
  WebKitReply(const WebKitReply&) = delete;
  WebKitReply& operator=(const WebKitReply&) = delete;

  void resolve(const std::string& json_text) override;
  void reject(const std::string& text) override;

 private:
  bool claim() { return !answered_.exchange(true); }

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

}  // namespace platform
