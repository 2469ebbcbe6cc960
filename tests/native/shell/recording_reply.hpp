#pragma once

#include <future>
#include <mutex>
#include <string>

#include "platform/reply.hpp"

// Keeps every answer a call got, so a test can see that there was exactly one.
class RecordingReply final : public platform::Reply {
 public:
  void resolve(const std::string& json_text) override { record(true, json_text); }
  void reject(const std::string& text) override { record(false, text); }

  int answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  bool resolved() const { return resolved_; }
  const std::string& text() const { return text_; }
  void wait() { first_.get_future().wait(); }

 private:
  void record(bool resolved, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (answers_++ == 0) {
      resolved_ = resolved;
      text_ = text;
      first_.set_value();
    }
  }

  mutable std::mutex mutex_;
  int answers_ = 0;
  bool resolved_ = false;
  std::string text_;
  std::promise<void> first_;
};
