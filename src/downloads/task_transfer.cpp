/*
 * Runs one download of a task as the sink that HttpClient::fetch calls back. run() measures the
 * file already on disk and asks for the rest; on_head checks the answer and opens the file;
 * on_body writes each chunk and, at most once a second, records speed and progress. Every record
 * change goes through update_record, which takes the table lock, skips the change once the run is
 * asked to stop or the task is gone, and emits only what it applied. finish_file syncs, closes and
 * compares the size on disk with the announced total before marking the task Completed.
 */
#include "downloads/task_transfer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "downloads/format_size.hpp"
#include "downloads/status_text.hpp"
#include "support/log.hpp"

namespace downloads {
namespace {

// Nothing when stat fails, for example when no partial file exists yet; run() then starts from
// byte 0.
std::optional<uint64_t> size_on_disk(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return uint64_t(status.st_size);
}

// A rate as an unsigned count: the fraction dropped, negatives 0, overflow the largest value.
uint64_t whole_count(double value) {
  // Written as !(value > 0) so that NaN also gives 0 instead of reaching an undefined conversion.
  if (!(value > 0)) return 0;
  // This double is 2^64; converting it or anything larger to uint64_t is undefined, so those
  // values clamp to the largest count.
  if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
  return uint64_t(value);
}

// An unknown total (0) gives 0 instead of dividing by zero; 512 of 2048 gives 25.
double percent(uint64_t part, uint64_t whole) { return whole > 0 ? double(part) / double(whole) * 100 : 0; }

std::string one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string errno_text(int error) { return std::strerror(error); }

// Written data is handed to the disk in steps while the transfer runs, so the final fsync finds little
// left to write and the disk works while the network does.
constexpr uint64_t writeback_step = 8 << 20;

}  // namespace

TaskTransfer::TaskTransfer(TaskTable& table, const HttpClient& client, std::string id, std::string url,
                           std::string path, std::shared_ptr<TransferRun> run)
    : table_(table),
      client_(client),
      id_(std::move(id)),
      url_(std::move(url)),
      path_(std::move(path)),
      run_(std::move(run)) {}

// Closing here covers every way run() returns while the file is still open, such as a failed body
// or a stop.
TaskTransfer::~TaskTransfer() { close_file(); }

template <class F>
TaskTransfer::Update TaskTransfer::update_record(F&& change) {
  // Stays Gone when with_entry finds no such id and never calls the lambda.
  Update outcome = Update::Gone;
  table_.with_entry(id_, [&](TaskEntry& entry) {
    // Tested while the table lock is held, right before the change, so once the stop is seen this
    // run leaves the record untouched.
    if (run_->stop_requested()) {
      outcome = Update::Stopped;
      return;
    }
    change(entry.task);
    outcome = Update::Applied;
  });
  // Emitted after with_entry has released the lock, since TaskTable never holds its lock across an
  // emit.
  if (outcome == Update::Applied) table_.emit_update(id_);
  return outcome;
}

TransferEnd TaskTransfer::fail_with_status(const std::string& message) {
  switch (update_record([&](DownloadTask& task) { task.set_status(DownloadStatus::error(message)); })) {
    case Update::Stopped: return {TransferEnd::Kind::Stopped, {}};
    // The record vanished before the error could be stored, so the missing-task text replaces the
    // message.
    case Update::Gone: return {TransferEnd::Kind::Failed, "任务不存在"};
    case Update::Applied: break;
  }
  return {TransferEnd::Kind::Failed, message};
}

TransferEnd TaskTransfer::run() {
  last_update_ = Clock::now();
  // A partial file left by an earlier run sets the resume point; with no file it is 0 and the
  // request asks for everything.
  starting_ = size_on_disk(path_).value_or(0);
  downloaded_ = count_at_last_update_ = starting_;
  if (starting_ > 0) support::log_line("🔄 断点续传: 从 " + std::to_string(starting_) + " 字节开始");

  // Blocks until the answer ends; meanwhile on_head, on_body and stop_requested are called back on
  // this object.
  const FetchOutcome outcome = client_.fetch(url_, starting_, *this);
  switch (outcome.kind) {
    case FetchOutcome::Kind::Done: return finish_file();
    case FetchOutcome::Kind::Stopped: return {TransferEnd::Kind::Stopped, {}};
    // Only a broken body is stored as Error here; these failures go back to the caller with their
    // reason alone.
    case FetchOutcome::Kind::RequestFailed: return {TransferEnd::Kind::Failed, "请求失败: " + outcome.reason};
    case FetchOutcome::Kind::SinkFailed: return {TransferEnd::Kind::Failed, outcome.reason};
    case FetchOutcome::Kind::BodyFailed: break;
  }
  const std::string message = "下载数据失败: " + outcome.reason;
  support::log_line("❌ " + message);
  return fail_with_status(message);
}

std::optional<std::string> TaskTransfer::on_head(const ResponseHead& head) {
  // Any status outside 200 to 299 ends the transfer with the status text as its reason, before the
  // file is opened.
  if (head.status < 200 || head.status > 299) return "服务器返回错误状态: " + status_text(head.status);
  // A server that ignores the range sends the whole file: write it again from its first byte.
  if (starting_ > 0 && head.status != 206) starting_ = downloaded_ = count_at_last_update_ = 0;
  total_ = head.announced_total();
  support::log_line("📊 文件总大小: " + std::to_string(total_) + " 字节");
  // A stopped update skips opening the file; returning no text lets fetch notice the stop through
  // stop_requested.
  if (update_record([&](DownloadTask& task) {
        task.total_bytes = total_;
        task.downloaded_bytes = starting_;
        task.supports_resume = true;
        task.progress = percent(starting_, total_);
      }) == Update::Stopped)
    return std::nullopt;  // the client sees the stop at its next check

  // Appending keeps the resumed prefix; truncating on a fresh start drops whatever an earlier run
  // left, including the case where the server ignored the range and starting_ was reset to 0.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (starting_ > 0 ? O_APPEND : O_TRUNC);
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) return "打开文件失败: " + errno_text(errno);
  file_opened_ = Clock::now();
  // Writeback tracking starts at the bytes already in the file, so the first hint covers only new
  // data.
  in_file_ = written_back_ = starting_;
  return std::nullopt;
}

std::optional<std::string> TaskTransfer::on_body(std::string_view chunk) {
  // write may take only part of the chunk; the loop resumes at the first unwritten byte and
  // retries after EINTR.
  for (std::size_t written = 0; written < chunk.size();) {
    const ssize_t n = ::write(fd_, chunk.data() + written, chunk.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "写入文件失败: " + errno_text(errno);
    // A zero-byte write would loop forever, so it counts as a failure.
    if (n == 0) return std::string("写入文件失败: failed to write whole buffer");
    written += std::size_t(n);
  }
  downloaded_ += chunk.size();
  start_writeback(chunk.size());
  const auto now = Clock::now();
  // Whole seconds since the last update, so the record and the log change at most once a second.
  if (std::chrono::duration_cast<std::chrono::seconds>(now - last_update_).count() >= 1) progress_update(now);
  return std::nullopt;
}

void TaskTransfer::progress_update(Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - last_update_).count();
  // Bytes since the previous update over the elapsed seconds: 3,000,000 bytes in 1.5 s gives
  // 2,000,000 per second.
  speed_ = whole_count((double(downloaded_) - double(count_at_last_update_)) / seconds);
  count_at_last_update_ = downloaded_;
  last_update_ = now;
  if (update_record([&](DownloadTask& task) {
        task.downloaded_bytes = downloaded_;
        task.speed = speed_;
        task.progress = percent(downloaded_, total_);
      }) == Update::Stopped)
    return;

  if (total_ > 0) {
    // The average counts the resumed bytes too, because downloaded_ started at starting_.
    const uint64_t average =
        whole_count(double(downloaded_) / std::chrono::duration<double>(now - file_opened_).count());
    support::log_line("📥 进度: " + std::to_string(downloaded_) + "/" + std::to_string(total_) + " (" +
                      one_decimal(percent(downloaded_, total_)) + "%), 当前速度: " + format_size(speed_) +
                      "/s, 平均速度: " + format_size(average) + "/s");
  } else {
    support::log_line("📥 已下载: " + format_size(downloaded_) + ", 速度: " + format_size(speed_) + "/s");
  }
}

TransferEnd TaskTransfer::finish_file() {
  // A stop that arrives after the last chunk still wins: there is neither a sync nor a status
  // change.
  if (run_->stop_requested()) return {TransferEnd::Kind::Stopped, {}};
  // fsync writes out whatever the writeback hints left, and it is where a failed write-back
  // finally shows.
  if (fd_ >= 0 && ::fsync(fd_) != 0) return {TransferEnd::Kind::Failed, "同步文件失败: " + errno_text(errno)};
  close_file();

  // Measured on the closed file, so the check uses the disk's size and not this run's counters.
  const auto size = size_on_disk(path_);
  if (!size) return fail_with_status("无法获取文件大小: " + errno_text(errno));
  support::log_line("✅ 下载完成: " + std::to_string(*size) + " 字节");
  // Checked only when the server announced a total; for example, 1000 bytes expected and 998 on
  // disk are stored as an Error.
  if (total_ > 0 && *size != total_) {
    const std::string message =
        "文件大小不匹配: 期望 " + std::to_string(total_) + " 字节, 实际 " + std::to_string(*size) + " 字节";
    support::log_line("❌ " + message);
    return fail_with_status(message);
  }
  switch (update_record([](DownloadTask& task) { task.set_status(DownloadStatus::completed()); })) {
    case Update::Stopped: return {TransferEnd::Kind::Stopped, {}};
    case Update::Gone: return {TransferEnd::Kind::Failed, "任务不存在"};
    case Update::Applied: break;
  }
  return {TransferEnd::Kind::Completed, {}};
}

void TaskTransfer::start_writeback(std::size_t appended) {
  in_file_ += appended;
  // Nothing happens below 8 MiB since the last hint; with 3 MiB chunks, every third chunk triggers
  // a hint that covers 9 MiB.
  if (in_file_ - written_back_ < writeback_step) return;
  // Only a hint, so its failure does not matter: the final fsync reports what went wrong.
  ::sync_file_range(fd_, off64_t(written_back_), off64_t(in_file_ - written_back_), SYNC_FILE_RANGE_WRITE);
  written_back_ = in_file_;
}

void TaskTransfer::close_file() {
  // fd_ is reset to -1, so the destructor that runs after finish_file closes nothing a second
  // time.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace downloads
