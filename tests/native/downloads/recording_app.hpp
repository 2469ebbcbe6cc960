#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "kit/fake_app.hpp"

// The test kit's handle, read as the downloads' "download-progress" events of one task or all.
class RecordingApp : public testkit::FakeApp {
 public:
  std::vector<Json> events(const std::string& task_id = "") const { return progress(FakeApp::events(), task_id); }

  // Waits until the task's latest event satisfies `done`; that event, or null after `limit`.
  Json wait_for(const std::string& task_id, const std::function<bool(const Json&)>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    Json found;
    wait_until(
        [&](const Events& all) {
          for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (!is_of(*it, task_id)) continue;
            if (done(it->second)) found = it->second;
            return !found.is_null();
          }
          return false;
        },
        limit);
    return found;
  }

  // Waits until the task has had `count` events; false after `limit`.
  bool wait_for_count(const std::string& task_id, std::size_t count, std::chrono::milliseconds limit) const {
    return wait_until(
        [&](const Events& all) {
          return std::size_t(std::count_if(all.begin(), all.end(), [&](const auto& e) { return is_of(e, task_id); })) >=
                 count;
        },
        limit);
  }

  // The task's first event whose status is Completed or an Error.
  Json wait_for_end(const std::string& task_id, std::chrono::milliseconds limit = std::chrono::seconds(20)) const {
    return wait_for(
        task_id, [](const Json& e) { return e["status"] == "Completed" || e["status"].is_object(); }, limit);
  }

 private:
  static bool is_of(const std::pair<std::string, Json>& event, const std::string& task_id) {
    return event.first == "download-progress" &&
           (task_id.empty() || event.second.value("id", std::string()) == task_id);
  }
  static std::vector<Json> progress(const Events& all, const std::string& task_id) {
    std::vector<Json> mine;
    for (const auto& event : all)
      if (is_of(event, task_id)) mine.push_back(event.second);
    return mine;
  }
};
