#include "downloads/zip/download_to_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "downloads/http_client.hpp"
#include "downloads/transfer_sink.hpp"
#include "support/uuid.hpp"

namespace zip {
namespace {

namespace fs = std::filesystem;
using Saved = support::Result<WrittenFile>;

std::string save_failure() { return "保存文件失败: " + std::string(std::strerror(errno)); }

// Takes the body of a 2xx answer into a hidden file beside its final name; any other answer is refused
// with its status line. Every refusal is the full error text of download-then-extract.
class FileSink : public downloads::TransferSink {
 public:
  FileSink(std::string folder, std::string file_name, downloads::DownloadManager& tasks)
      : folder_(std::move(folder)), file_name_(std::move(file_name)), tasks_(tasks) {}
  ~FileSink() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  }
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  std::optional<std::string> on_head(const downloads::ResponseHead& head) override {
    if (head.status < 200 || head.status > 299)
      return "HTTP错误: " + std::to_string(head.status) + (head.reason.empty() ? "" : " " + head.reason);
    return open_temp();
  }

  std::optional<std::string> on_body(std::string_view chunk) override {
    while (!chunk.empty()) {
      ssize_t written = ::write(fd_, chunk.data(), chunk.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return save_failure();
      }
      chunk.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
  }

  bool stop_requested() const override { return false; }

  // After the whole body: puts it in place under a free name.
  Saved finish() {
    if (fd_ < 0) return Saved::fail("下载失败: no response head");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Saved::fail(save_failure());
    auto placed = place_under_free_name(temp_path_, folder_, file_name_, tasks_);
    if (placed) temp_path_.clear();
    return placed;
  }

 private:
  // The folder is made only once an answer worth keeping has come.
  std::optional<std::string> open_temp() {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return "创建下载目录失败: " + error.message();
    std::string temp = (fs::path(folder_) / ("." + support::uuid_v4() + ".part")).string();
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return save_failure();
    temp_path_ = std::move(temp);
    return std::nullopt;
  }

  std::string folder_;
  std::string file_name_;
  downloads::DownloadManager& tasks_;
  int fd_ = -1;
  std::string temp_path_;
};

// Which step a failed transfer stopped in, worded for the seller.
std::string failure_text(const downloads::FetchOutcome& outcome, std::chrono::seconds stall_limit) {
  using Kind = downloads::FetchOutcome::Kind;
  if (outcome.kind == Kind::SinkFailed) return outcome.reason;
  std::string why =
      outcome.silent ? "no data received for " + std::to_string(stall_limit.count()) + " s" : outcome.reason;
  return (outcome.kind == Kind::BodyFailed ? "读取数据失败: " : "下载失败: ") + why;
}

}  // namespace

Saved download_to_file(const std::string& url, const std::string& folder, const std::string& file_name,
                       std::chrono::seconds stall_limit, downloads::DownloadManager& tasks) {
  try {
    // No bound on the whole transfer, but a server that stops sending, before or during the body, is given up on.
    const downloads::HttpClient client({.head_timeout = stall_limit, .idle_timeout = stall_limit});
    FileSink sink(folder, file_name, tasks);
    const downloads::FetchOutcome outcome = client.fetch(url, 0, sink);
    if (outcome.kind != downloads::FetchOutcome::Kind::Done) return Saved::fail(failure_text(outcome, stall_limit));
    return sink.finish();
  } catch (const std::runtime_error& error) {
    return Saved::fail("下载失败: " + std::string(error.what()));
  }
}

}  // namespace zip
