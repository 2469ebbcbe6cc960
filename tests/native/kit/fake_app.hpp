#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "support/app_handle.hpp"

namespace testkit {

// An application handle that keeps every event it is given and has the windows a test puts in it.
class FakeApp : public support::AppHandle {
 public:
  using Json = nlohmann::ordered_json;

  using Events = std::vector<std::pair<std::string, Json>>;

  bool emit(const std::string& event, const Json& payload) override {
    bool accepted;
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(event, payload);
      accepted = accept_;
    }
    changed_.notify_all();
    return accepted;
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

  // Every event so far, in emit order.
  Events events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  // Waits until `done` holds for the events so far; false after `limit`.
  template <class Done>
  bool wait_until(Done done, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Events events_;
  std::map<std::string, support::AppWindow*> windows_;
  bool accept_ = true;
};

}  // namespace testkit
