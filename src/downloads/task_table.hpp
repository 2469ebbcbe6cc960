#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "downloads/download_task.hpp"
#include "downloads/transfer_run.hpp"
#include "support/app_handle.hpp"

namespace downloads {

struct TaskEntry {
  DownloadTask task;
  std::shared_ptr<TransferRun> run;  // the task's transfer while one runs; at most one
};

// The task table behind one mutex, held only for lookups, copies and small changes, never across a wait
// or an emit; and the "download-progress" event built from a copy taken under it.
class TaskTable {
 public:
  explicit TaskTable(support::AppHandle& app) : app_(app) {}

  // Runs `change(TaskEntry&)` under the lock; false when the id is not in the table.
  template <class F>
  bool with_entry(const std::string& id, F&& change) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) return false;
    change(found->second);
    return true;
  }

  // Inserts the task unless an unfinished task already writes to its path; false then.
  bool insert_unless_held(DownloadTask task);
  // The removed entry's run, when the id was there.
  std::optional<std::shared_ptr<TransferRun>> remove(const std::string& id);
  std::vector<DownloadTask> snapshot() const;
  // Under the lock: does a task that has not completed write to `path`? (compared after lexical normalisation)
  bool path_held_by_unfinished(const std::string& path) const;

  // Emits the record as it is now; nothing when the id is gone. Emits leave in the order their copies were
  // taken, so the last event of a task always shows its latest state.
  void emit_update(const std::string& id);

 private:
  bool held_locked(const std::string& path) const;

  support::AppHandle& app_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TaskEntry> entries_;
  std::mutex emit_order_;
};

}  // namespace downloads
