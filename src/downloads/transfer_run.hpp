#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace downloads {

// One running transfer of a task: whoever relabels or removes the task asks it to stop and may wait for its end.
class TransferRun {
 public:
  void request_stop() { stop_.store(true); }
  bool stop_requested() const { return stop_.load(); }

  // Called once by the transfer when it has ended and will touch neither the file nor the record again.
  void finish();
  // Blocks until finish(): call it off the asynchronous runtime's workers.
  void wait_finished() const;

 private:
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable finished_changed_;
  bool finished_ = false;
};

}  // namespace downloads
