/*
 * Keeps the download tasks under one mutex, indexed both by id and by normalized file path, so
 * that no two live tasks and no freshly claimed name share a path. Registration either replaces a
 * task for the same address that ended unfinished, keeping its path, or claims a new name through
 * claim_locked, which checks the table before the disk. A task's running transfer is kept in its
 * entry. Removing the task moves that run to departing_ until run_ended, so its path stays held
 * while the transfer may still write.
 */
#include "downloads/task_table.hpp"

#include <algorithm>
#include <filesystem>

#include "support/log.hpp"

namespace downloads {
namespace {

// Normalizing makes "dir/./a" and "dir//a" the same key as "dir/a". Links and letter case are not
// resolved.
std::string path_key(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

// Progress reaches 100 only on completion or past the announced size: the front end takes either as finished.
bool looked_finished(const DownloadTask& task) { return task.end_time.has_value() || !(task.progress < 100); }

// Failed or cancelled before it ever looked finished.
bool ended_unfinished(const DownloadTask& task) {
  const auto kind = task.status.kind();
  return (kind == DownloadStatus::Kind::Error || kind == DownloadStatus::Kind::Cancelled) && !looked_finished(task);
}

// A task gives way only when it ended unfinished and no transfer of it is still running; its path
// can then be claimed again.
bool gives_way(const TaskEntry& entry) { return ended_unfinished(entry.task) && !entry.run; }

Registration registered(std::string id, NameChoice choice) {
  Registration registration;
  registration.outcome = Registration::Registered;
  registration.id = std::move(id);
  registration.choice = std::move(choice);
  return registration;
}

}  // namespace

const TaskEntry* TaskTable::holder_locked(const std::string& key) const {
  const auto id = id_by_path_.find(key);
  return id == id_by_path_.end() ? nullptr : &entries_.at(id->second);
}

bool TaskTable::held_locked(const std::string& key) const {
  const TaskEntry* holder = holder_locked(key);
  if (holder && !gives_way(*holder)) return true;
  // Departing runs keep their path held even after their task is gone, because a stopped transfer
  // may still be writing.
  return std::any_of(departing_.begin(), departing_.end(), [&](const auto& run) { return run.second == key; });
}

std::optional<NameChoice> TaskTable::claim_locked(const std::string& save_dir, const std::string& name,
                                                  const std::function<Claim(const NameChoice&)>& claim) {
  Claim outcome = Claim::Occupied;
  // The table before the disk: a task's transfer creates its file only while the task holds the path.
  auto choice = first_taken_name(save_dir, name, [&](const NameChoice& offered) {
    // A candidate held by the table or present on disk is skipped without ever being offered to
    // claim.
    if (held_locked(path_key(offered.path)) || exists_on_disk(offered.path)) return false;
    outcome = claim(offered);
    return outcome != Claim::Occupied;
  });
  // Failed also ends the search, and is turned into nothing here even though first_taken_name
  // returned the candidate.
  if (!choice || outcome == Claim::Failed) return std::nullopt;
  const std::string key = path_key(choice->path);
  // A holder at the chosen key can only be one that gave way. Its stale entry is dropped so the
  // path maps to a single id.
  if (holder_locked(key)) {
    entries_.erase(id_by_path_.at(key));
    id_by_path_.erase(key);
  }
  return choice;
}

Registration TaskTable::register_task(DownloadTask task, const std::string& save_dir, const std::string& name) {
  std::lock_guard lock(mutex_);
  // A retry of a download that failed replaces its task: one task, and a file it left is continued rather
  // than named anew.
  TaskEntry* earlier = nullptr;
  // Walks the same candidate names a new registration would get, looking for a task with the same
  // address that ended unfinished.
  auto retried = first_taken_name(save_dir, name, [&](const NameChoice& offered) {
    const auto id = id_by_path_.find(path_key(offered.path));
    if (id == id_by_path_.end()) return false;
    TaskEntry& entry = entries_.at(id->second);
    if (entry.task.url != task.url || !ended_unfinished(entry.task)) return false;
    earlier = &entry;
    return true;
  });
  // The earlier task's transfer is still ending, so the caller gets that run to wait on instead of
  // a registration.
  if (retried && earlier->run) {
    Registration later;
    later.outcome = Registration::EarlierRunEnding;
    later.ending = earlier->run;
    return later;
  }
  if (retried) {
    const std::string replaced = earlier->task.id;
    // The new task keeps the earlier path and final name rather than the candidate's.
    task.file_path = earlier->task.file_path;
    task.final_file_name_actual = earlier->task.final_file_name_actual;
    entries_.erase(replaced);
    const std::string id = task.id;
    id_by_path_[path_key(task.file_path)] = id;
    entries_.emplace(id, TaskEntry{std::move(task), nullptr});
    return registered(id, *retried);
  }

  // This claim always accepts; it only records the offered path and name on the task, which moves
  // into the table right after.
  auto chosen = claim_locked(save_dir, name, [&](const NameChoice& offered) {
    task.file_path = offered.path;
    task.final_file_name_actual = offered.name;
    return Claim::Taken;
  });
  // No free name among the hundred: an empty Registration is returned and nothing is added.
  if (!chosen) return {};
  const std::string id = task.id;
  id_by_path_[path_key(chosen->path)] = id;
  entries_.emplace(id, TaskEntry{std::move(task), nullptr});
  return registered(id, *chosen);
}

std::optional<NameChoice> TaskTable::claim_name(const std::string& save_dir, const std::string& name,
                                                const std::function<Claim(const NameChoice&)>& claim) {
  std::lock_guard lock(mutex_);
  return claim_locked(save_dir, name, claim);
}

std::optional<std::shared_ptr<TransferRun>> TaskTable::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  // The run is taken out of the entry and asked to stop, then joins departing_ with its path so
  // the name stays held until run_ended.
  auto run = std::move(found->second.run);
  const std::string key = path_key(found->second.task.file_path);
  if (run) {
    run->request_stop();
    departing_.emplace_back(run, key);
  }
  // The path key is released only if it still points at this id, since another entry may have
  // taken the path over.
  if (const auto slot = id_by_path_.find(key); slot != id_by_path_.end() && slot->second == id) id_by_path_.erase(slot);
  entries_.erase(found);
  return run;
}

bool TaskTable::run_ended(const std::string& id, const std::shared_ptr<TransferRun>& run,
                          std::optional<DownloadStatus> last) {
  std::lock_guard lock(mutex_);
  // Drops the run from departing_ whether or not its task still exists.
  std::erase_if(departing_, [&](const auto& departing) { return departing.first == run; });
  const auto found = entries_.find(id);
  if (found == entries_.end()) return false;
  // Only the task's current run is cleared; a run that ends after being replaced leaves the newer
  // run in place.
  if (found->second.run == run) found->second.run.reset();
  // A stopped run's final status is discarded, so the status set by whoever stopped it stands.
  // false means no status changed.
  if (!last || run->stop_requested()) return false;
  found->second.task.set_status(std::move(*last));
  return true;
}

std::vector<DownloadTask> TaskTable::snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<DownloadTask> tasks;
  tasks.reserve(entries_.size());
  for (const auto& [id, entry] : entries_) tasks.push_back(entry.task);
  return tasks;
}

void TaskTable::emit_update(const std::string& id) {
  // emit_order_ makes events leave in the order their copies were taken. The table mutex is held
  // only while copying, not while the host delivers the event.
  std::lock_guard order(emit_order_);
  std::optional<DownloadTask> copy;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found != entries_.end()) copy = found->second.task;
  }
  // A task removed since the call has nothing to report.
  if (!copy) return;
  // The webview host's handle reports only that the event could not be handed over.
  if (!app_.emit("download-progress", copy->to_json()))
    support::log_error_line("发送下载进度事件失败: 事件未能送达窗口");
}

}  // namespace downloads
