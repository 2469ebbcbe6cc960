#pragma once

#include <asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "downloads/download_status.hpp"
#include "downloads/download_task.hpp"
#include "downloads/http_client.hpp"
#include "downloads/name_choice.hpp"
#include "downloads/task_table.hpp"
#include "downloads/task_transfer.hpp"
#include "support/app_handle.hpp"
#include "support/result.hpp"

namespace downloads {

using Done = support::Result<std::monostate>;

// Owner of the task table and the HTTP client. Copies share both; every transfer holds a copy, so the
// table and the client live as long as the longest holder.
class DownloadManager {
 public:
  // Throws std::runtime_error when the HTTP client cannot be built.
  explicit DownloadManager(support::AppHandle& app, TransferLimits limits = {});

  // Registers a Pending task (emitted before this answers) and answers its id; a retry of a download that
  // failed or was cancelled replaces that task (TaskTable::register_task). Only looks at the disk.
  asio::awaitable<support::Result<std::string>> add_download(std::string url, std::string file_name_down,
                                                             nlohmann::ordered_json userinfo, std::string save_dir);

  // Marks the task Downloading and spawns its transfer; answers once it is spawned.
  asio::awaitable<Done> start_download(std::string task_id);

  // Sets Paused or Cancelled, and stops the task's running transfer: answers once it has ended.
  asio::awaitable<Done> stop_download(std::string task_id, DownloadStatus status);

  // Forgets the task and stops its running transfer (answering once it has ended). The file stays.
  asio::awaitable<Done> delete_task(std::string task_id);

  std::vector<DownloadTask> get_tasks() const;

  // A name for a file written beside the tasks' files, chosen by their rule and never one a task holds
  // (TaskTable::claim_name). `claim` runs under the table's lock: keep it to a quick step on the disk.
  std::optional<NameChoice> claim_name(const std::string& save_dir, const std::string& name,
                                       const std::function<Claim(const NameChoice&)>& claim);

 private:
  // After a run: a failure is logged and set as Error (unless the run was stopped); the task may start again.
  void settle_run(const std::string& task_id, const std::shared_ptr<TransferRun>& run, const TransferEnd& end) const;

  std::shared_ptr<TaskTable> table_;
  std::shared_ptr<const HttpClient> client_;
};

}  // namespace downloads
