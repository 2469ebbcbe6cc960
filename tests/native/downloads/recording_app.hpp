#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/app_handle.hpp"

// An application handle that keeps every "download-progress" payload, in emit order.
class RecordingApp : public support::AppHandle {
 public:
  using Json = nlohmann::ordered_json;

  bool emit(const std::string& event, const Json& payload) override {
    {
      std::lock_guard lock(mutex_);
      if (event == "download-progress") events_.push_back(payload);
    }
    changed_.notify_all();
    return accept_;
  }

  support::AppWindow* window(const std::string&) override { return nullptr; }

  void refuse_emits() { accept_ = false; }

  std::vector<Json> events(const std::string& task_id = "") const {
    std::lock_guard lock(mutex_);
    if (task_id.empty()) return events_;
    std::vector<Json> mine;
    for (const auto& e : events_)
      if (e["id"] == task_id) mine.push_back(e);
    return mine;
  }

  // Waits until the task's latest event satisfies `done`; that event, or null after `limit`.
  Json wait_for(const std::string& task_id, const std::function<bool(const Json&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    Json found;
    changed_.wait_for(lock, limit, [&] {
      for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if ((*it)["id"] != task_id) continue;
        if (done(*it)) found = *it;
        return !found.is_null();
      }
      return false;
    });
    return found;
  }

  // Waits until the task has had `count` events; false after `limit`.
  bool wait_for_count(const std::string& task_id, std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      return std::size_t(std::count_if(events_.begin(), events_.end(), [&](const Json& e) { return e["id"] == task_id; })) >= count;
    });
  }

  // The task's first event whose status is Completed or an Error.
  Json wait_for_end(const std::string& task_id, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return wait_for(task_id, [](const Json& e) { return e["status"] == "Completed" || e["status"].is_object(); }, limit);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Json> events_;
  bool accept_ = true;
};
