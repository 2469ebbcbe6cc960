/*
 * Keeps download tasks in a shared TaskTable and lets each task have at most one transfer run at a
 * time. A start claims the task under the table's lock, spawns a detached transfer that runs
 * TaskTransfer through support::offload, and settles the run when it ends. Stop, delete and a
 * registration that meets an unfinished run wait for that run's end, and status changes are
 * followed by emit_update.
 */
#include "downloads/download_manager.hpp"

#include <asio/co_spawn.hpp>
#include <asio/this_coro.hpp>
#include <exception>

#include "downloads/file_naming.hpp"
#include "downloads/task_transfer.hpp"
#include "support/log.hpp"
#include "support/rfc3339.hpp"
#include "support/runtime.hpp"
#include "support/uuid.hpp"

namespace downloads {
namespace {

constexpr const char* task_missing = "任务不存在";

Done done() { return Done::ok(std::monostate{}); }

// The run is captured by value, so it stays alive until the blocking wait_finished returns inside
// support::offload.
asio::awaitable<void> wait_for_end(std::shared_ptr<TransferRun> run) {
  auto wait = [run] { run->wait_finished(); };
  co_await support::offload(std::move(wait));
}

struct StartClaim {
  enum State { Missing, Busy, Ending, Started } state = Missing;
  std::shared_ptr<TransferRun> run;
  std::string url, path;
};

// The check and the change of a start, in one hold of the lock.
StartClaim claim_start(TaskTable& table, const std::string& task_id) {
  StartClaim claim;
  table.with_entry(task_id, [&](TaskEntry& entry) {
    if (entry.task.status.kind() == DownloadStatus::Kind::Downloading) {
      claim.state = StartClaim::Busy;
    } else if (entry.run) {
      // An earlier run was stopped but has not ended yet: one run per task.
      claim.state = StartClaim::Ending;
      claim.run = entry.run;
    } else {
      claim.state = StartClaim::Started;
      entry.task.status = DownloadStatus::downloading();
      entry.task.start_time = support::rfc3339_local_now();
      entry.run = claim.run = std::make_shared<TransferRun>();
      // URL and path are copied under the lock, so the transfer uses the values the task had when
      // it was claimed.
      claim.url = entry.task.url;
      claim.path = entry.task.file_path;
    }
  });
  return claim;
}

}  // namespace

DownloadManager::DownloadManager(support::AppHandle& app, TransferLimits limits)
    : table_(std::make_shared<TaskTable>(app)), client_(std::make_shared<const HttpClient>(limits)) {}

asio::awaitable<support::Result<std::string>> DownloadManager::add_download(std::string url, std::string file_name_down,
                                                                            nlohmann::ordered_json userinfo,
                                                                            std::string save_dir) {
  // A name with a separator, or "." / "..", would put the file outside the save folder.
  if (!file_name_down.empty() && !is_single_file_name(file_name_down))
    co_return support::Result<std::string>::fail("无效的文件名: " + file_name_down);

  const std::string url_name = extract_filename(url);
  // An empty alias falls back to the name taken from the URL, while the task's file_name keeps the
  // URL name either way.
  const std::string name = file_name_down.empty() ? url_name : file_name_down;

  DownloadTask task;
  task.id = support::uuid_v4();
  task.url = url;
  task.file_name = url_name;
  task.userinfo = std::move(userinfo);
  Registration registration;
  for (;;) {
    // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
    auto choose = [table = table_, task, save_dir, name] { return table->register_task(task, save_dir, name); };
    registration = co_await support::offload(std::move(choose));
    // On EarlierRunEnding the loop waits for the reported run to end and then offers the same task
    // again.
    if (registration.outcome != Registration::EarlierRunEnding) break;
    co_await wait_for_end(registration.ending);
  }
  if (registration.outcome == Registration::NoFreeName)
    co_return support::Result<std::string>::fail("无法生成可用的文件名，尝试了太多后缀");

  const NameChoice& choice = registration.choice;
  support::log_line("📁 最终保存路径: " + choice.path);
  if (choice.renamed) support::log_line("📝 文件名已重命名为: " + choice.name);
  table_->emit_update(registration.id);
  support::log_line("✅ 添加下载任务: ID=" + registration.id + ", 原始文件名=" + url_name + ", 别名=" + file_name_down +
                    ", 保存路径=" + choice.path);
  co_return support::Result<std::string>::ok(registration.id);
}

asio::awaitable<Done> DownloadManager::start_download(std::string task_id) {
  for (;;) {
    const StartClaim claim = claim_start(*table_, task_id);
    // A stopped run that has not settled yet is waited out, and then the claim is tried again from
    // the start.
    if (claim.state == StartClaim::Ending) {
      co_await wait_for_end(claim.run);
      continue;
    }
    if (claim.state == StartClaim::Missing) co_return Done::fail(task_missing);
    if (claim.state == StartClaim::Busy) co_return Done::fail("任务已在下载中");

    table_->emit_update(task_id);
    const auto executor = co_await asio::this_coro::executor;
    // self copies the manager, so the spawned coroutine holds its own shared pointers to the table
    // and client. end starts as Failed, so an exception from the transfer still settles the run as
    // a failure with its message.
    auto transfer = [self = *this, task_id, claim]() -> asio::awaitable<void> {
      TransferEnd end{TransferEnd::Kind::Failed, {}};
      try {
        end = co_await support::offload(
            [&] { return TaskTransfer(*self.table_, *self.client_, task_id, claim.url, claim.path, claim.run).run(); });
      } catch (const std::exception& e) {
        end.message = e.what();
      }
      self.settle_run(task_id, claim.run, end);
    };
    // An exception that escapes the transfer coroutine is only logged; the start has already
    // replied.
    asio::co_spawn(executor, std::move(transfer), [](std::exception_ptr failure) {
      if (!failure) return;
      try {
        std::rethrow_exception(failure);
      } catch (const std::exception& e) {
        support::log_error_line(std::string("下载任务异常结束: ") + e.what());
      }
    });
    co_return done();
  }
}

void DownloadManager::settle_run(const std::string& task_id, const std::shared_ptr<TransferRun>& run,
                                 const TransferEnd& end) const {
  std::optional<DownloadStatus> last;
  // Only a failed end sets a new status; otherwise last stays empty and run_ended is given none.
  if (end.kind == TransferEnd::Kind::Failed) {
    support::log_line("下载失败: " + end.message);
    last = DownloadStatus::error(end.message);
  }
  // The run lets go of the task before the event leaves: whoever sees the task failed may take it up again.
  if (table_->run_ended(task_id, run, std::move(last))) table_->emit_update(task_id);
  // finish comes last, so a caller woken from wait_for_end finds the table as run_ended left it.
  run->finish();
}

asio::awaitable<Done> DownloadManager::stop_download(std::string task_id, DownloadStatus status) {
  std::shared_ptr<TransferRun> run;
  if (!table_->with_entry(task_id, [&](TaskEntry& entry) {
        entry.task.set_status(std::move(status));
        run = entry.run;
        // Status and stop request change in the same hold of the lock, so a later claim sees the
        // new status together with the still-attached run.
        if (run) run->request_stop();
      }))
    co_return Done::fail(task_missing);
  table_->emit_update(task_id);
  // Pause and cancel return only after the run has ended.
  if (run) co_await wait_for_end(run);
  co_return done();
}

asio::awaitable<Done> DownloadManager::delete_task(std::string task_id) {
  auto removed = table_->remove(task_id);
  if (!removed) co_return Done::fail(task_missing);
  // remove yields nothing for an unknown id and an empty run for a task without one; a present run
  // is waited out before the reply.
  if (auto run = *removed) co_await wait_for_end(run);
  co_return done();
}

std::vector<DownloadTask> DownloadManager::get_tasks() const { return table_->snapshot(); }

std::optional<NameChoice> DownloadManager::claim_name(const std::string& save_dir, const std::string& name,
                                                      const std::function<Claim(const NameChoice&)>& claim) {
  return table_->claim_name(save_dir, name, claim);
}

}  // namespace downloads
