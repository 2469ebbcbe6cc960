#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "downloads/download_task.hpp"
#include "downloads/name_choice.hpp"
#include "downloads/transfer_run.hpp"
#include "support/app_handle.hpp"

namespace downloads {

struct TaskEntry {
  DownloadTask task;
  std::shared_ptr<TransferRun> run;  // the task's transfer while one runs; at most one
};

struct Registration {
  enum Outcome { Registered, NoFreeName, EarlierRunEnding } outcome = NoFreeName;
  std::string id;                       // Registered: the task's id
  NameChoice choice;                    // Registered: its name and path
  std::shared_ptr<TransferRun> ending;  // EarlierRunEnding: register again once this run has ended
};

// The task table behind one mutex, held only for lookups, copies, small changes and the look at the disk
// that a name's claim needs, never across a wait on the network or an emit; and the "download-progress"
// event built from a copy taken under it.
//
// No two tasks ever share a file. A task holds its path from its creation on, also once Completed, while
// its transfer runs and, when deleted, until that transfer has ended. Only a task that failed or was
// cancelled, never looked finished and runs nothing gives way: a path it holds on its own is free when
// nothing is on disk there, and the task is dropped once that path is taken.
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

  // Inserts `task` under the first free one of `name` and its suffixes in `save_dir`. A task of the same
  // address that failed or was cancelled on one of those names and never looked finished is replaced
  // instead: `task` takes its path (and the file it left there) and it leaves the table. While such a
  // task's transfer is still ending, that run is answered, to be waited for.
  Registration register_task(DownloadTask task, const std::string& save_dir, const std::string& name);

  // Offers `claim`, under the lock, the first of `name` and its suffixes in `save_dir` that no task
  // holds and nothing occupies on disk, then the next while it answers Occupied. The name taken;
  // nothing when all hundred were held or `claim` Failed.
  std::optional<NameChoice> claim_name(const std::string& save_dir, const std::string& name,
                                       const std::function<Claim(const NameChoice&)>& claim);

  // Forgets the task and asks its running transfer, if any, to stop; that transfer's path stays held
  // until it reports its end. The removed entry's run, when the id was there.
  std::optional<std::shared_ptr<TransferRun>> remove(const std::string& id);
  // The transfer `run` of the task has ended and touches its file no more. `last`, when given, becomes the
  // status in the same step unless the run was asked to stop; whether it did.
  bool run_ended(const std::string& id, const std::shared_ptr<TransferRun>& run, std::optional<DownloadStatus> last);

  std::vector<DownloadTask> snapshot() const;

  // Emits the record as it is now; nothing when the id is gone. Emits leave in the order their copies were
  // taken, so the last event of a task always shows its latest state.
  void emit_update(const std::string& id);

 private:
  std::optional<NameChoice> claim_locked(const std::string& save_dir, const std::string& name,
                                         const std::function<Claim(const NameChoice&)>& claim);
  const TaskEntry* holder_locked(const std::string& key) const;
  bool held_locked(const std::string& key) const;

  support::AppHandle& app_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, TaskEntry> entries_;
  std::unordered_map<std::string, std::string> id_by_path_;  // a task's path, lexically normal, to its id
  std::vector<std::pair<std::shared_ptr<TransferRun>, std::string>> departing_;  // deleted, still running
  std::mutex emit_order_;
};

}  // namespace downloads
