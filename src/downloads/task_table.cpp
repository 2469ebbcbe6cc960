#include "downloads/task_table.hpp"

#include <filesystem>

#include "support/log.hpp"

namespace downloads {

bool TaskTable::insert_unless_held(DownloadTask task) {
  std::lock_guard lock(mutex_);
  if (held_locked(task.file_path)) return false;
  std::string id = task.id;
  entries_.emplace(std::move(id), TaskEntry{std::move(task), nullptr});
  return true;
}

std::optional<std::shared_ptr<TransferRun>> TaskTable::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  auto run = std::move(found->second.run);
  entries_.erase(found);
  return run;
}

std::vector<DownloadTask> TaskTable::snapshot() const {
  std::lock_guard lock(mutex_);
  std::vector<DownloadTask> tasks;
  tasks.reserve(entries_.size());
  for (const auto& [id, entry] : entries_) tasks.push_back(entry.task);
  return tasks;
}

bool TaskTable::path_held_by_unfinished(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return held_locked(path);
}

bool TaskTable::held_locked(const std::string& path) const {
  const auto wanted = std::filesystem::path(path).lexically_normal();
  for (const auto& [id, entry] : entries_) {
    if (entry.task.status.kind() == DownloadStatus::Kind::Completed) continue;
    if (std::filesystem::path(entry.task.file_path).lexically_normal() == wanted) return true;
  }
  return false;
}

void TaskTable::emit_update(const std::string& id) {
  std::lock_guard order(emit_order_);
  std::optional<DownloadTask> copy;
  {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found != entries_.end()) copy = found->second.task;
  }
  if (!copy) return;
  // The webview host's handle reports only that the event could not be handed over.
  if (!app_.emit("download-progress", copy->to_json()))
    support::log_error_line("发送下载进度事件失败: 事件未能送达窗口");
}

}  // namespace downloads
