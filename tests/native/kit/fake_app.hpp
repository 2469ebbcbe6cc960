#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/app_handle.hpp"

namespace testkit {

// An application handle that keeps every event it is given and has the windows a test puts in it.
class FakeApp final : public support::AppHandle {
 public:
  using Json = nlohmann::ordered_json;

  bool emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload);
    return accept_;
  }

  support::AppWindow* window(const std::string& label) override {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second;
  }

  // Later emits answer that the event could not be handed over.
  void refuse_emits() {
    std::lock_guard lock(mutex_);
    accept_ = false;
  }

  void add_window(const std::string& label, support::AppWindow& window) {
    std::lock_guard lock(mutex_);
    windows_[label] = &window;
  }

  std::vector<std::pair<std::string, Json>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
  std::map<std::string, support::AppWindow*> windows_;
  bool accept_ = true;
};

}  // namespace testkit
