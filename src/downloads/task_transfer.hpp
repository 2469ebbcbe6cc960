#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "downloads/download_status.hpp"
#include "downloads/http_client.hpp"
#include "downloads/task_table.hpp"
#include "downloads/transfer_run.hpp"

namespace downloads {

struct TransferEnd {
  enum class Kind { Completed, Failed, Stopped };
  Kind kind;
  std::string message;  // Failed only
};

// One run of a task's download: a GET resumed from the bytes on disk, written chunk by chunk, the record
// kept up to date at most once a second, and the final size check. Blocks its thread throughout.
// Once its run is asked to stop, it changes neither the file nor the record any more.
class TaskTransfer final : public TransferSink {
 public:
  TaskTransfer(TaskTable& table, const HttpClient& client, std::string id, std::string url, std::string path,
               std::shared_ptr<TransferRun> run);
  ~TaskTransfer() override;

  TransferEnd run();

  std::optional<std::string> on_head(const ResponseHead& head) override;
  std::optional<std::string> on_body(std::string_view chunk) override;
  bool stop_requested() const override { return run_->stop_requested(); }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Update { Applied, Gone, Stopped };

  // Changes the record under the table lock and emits it, unless the task is gone or this run was stopped.
  template <class F>
  Update update_record(F&& change);
  // Sets Error(message) the way the run's own failures do; an absent record replaces the message.
  TransferEnd fail_with_status(const std::string& message);
  TransferEnd finish_file();
  void progress_update(Clock::time_point now);
  void start_writeback(std::size_t appended);
  void close_file();

  TaskTable& table_;
  const HttpClient& client_;
  const std::string id_, url_, path_;
  const std::shared_ptr<TransferRun> run_;

  int fd_ = -1;
  uint64_t starting_ = 0;
  uint64_t downloaded_ = 0;
  uint64_t total_ = 0;
  uint64_t count_at_last_update_ = 0;
  uint64_t speed_ = 0;
  uint64_t in_file_ = 0;       // bytes in the file
  uint64_t written_back_ = 0;  // bytes already handed to the disk
  Clock::time_point last_update_;
  Clock::time_point file_opened_;
};

}  // namespace downloads
