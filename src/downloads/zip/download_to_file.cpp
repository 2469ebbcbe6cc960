#include "downloads/zip/download_to_file.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "support/uuid.hpp"

namespace zip {
namespace {

namespace fs = std::filesystem;
using Saved = support::Result<WrittenFile>;

// The state of one transfer, shared with libcurl's callbacks.
class Transfer {
 public:
  Transfer(std::string folder, std::string file_name, std::chrono::seconds stall_limit)
      : folder_(std::move(folder)), file_name_(std::move(file_name)), stall_limit_(stall_limit) {}
  ~Transfer() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // One header line of a response; redirects and interim answers each bring their own block.
  void on_header(std::string_view line) {
    last_byte_ = Clock::now();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
      head_complete_ = false;
      std::size_t space = line.find(' ');
      std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
      std::size_t reason_at = rest.find(' ');
      status_ = std::atoi(std::string(rest.substr(0, reason_at)).c_str());
      reason_ = reason_at == std::string_view::npos ? std::string() : std::string(rest.substr(reason_at + 1));
    } else if (line.empty() && status_ >= 200) {
      head_complete_ = true;
    }
  }

  // False stops the transfer; failure() then says why.
  bool on_body(const char* data, std::size_t length) {
    last_byte_ = Clock::now();
    if (!success_status()) {
      failure_ = status_failure();
      return false;
    }
    if (fd_ < 0 && !open_temp()) return false;
    while (length > 0) {
      ssize_t written = ::write(fd_, data, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        failure_ = "保存文件失败: " + std::string(std::strerror(errno));
        return false;
      }
      data += written;
      length -= static_cast<std::size_t>(written);
    }
    return true;
  }

  // Called by libcurl at least once a second; false gives the transfer up.
  bool on_progress() {
    if (Clock::now() - last_byte_ < stall_limit_) return true;
    stalled_ = true;
    return false;
  }

  // After a complete transfer: puts the body in place under a free name. The error is the full text.
  support::Result<WrittenFile> finish() {
    if (!success_status()) return Saved::fail(status_failure());
    if (fd_ < 0 && !open_temp()) return Saved::fail(failure_);
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Saved::fail("保存文件失败: " + std::string(std::strerror(errno)));
    auto placed = place_under_free_name(temp_path_, folder_, file_name_);
    if (placed) temp_path_.clear();
    return placed;
  }

  // After a failed transfer: which step it stopped in, worded for the seller.
  std::string failure_for(std::string client_error) const {
    if (!failure_.empty()) return failure_;
    if (stalled_) client_error = "no data received for " + std::to_string(stall_limit_.count()) + " s";
    if (!head_complete_) return "下载失败: " + client_error;
    if (!success_status()) return status_failure();
    return "读取数据失败: " + client_error;
  }

 private:
  bool success_status() const { return status_ >= 200 && status_ <= 299; }
  std::string status_failure() const { return "HTTP错误: " + std::to_string(status_) + (reason_.empty() ? "" : " " + reason_); }

  // The body goes to a hidden file beside its final name until it is complete.
  bool open_temp() {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) {
      failure_ = "创建下载目录失败: " + error.message();
      return false;
    }
    std::string temp = (fs::path(folder_) / ("." + support::uuid_v4() + ".part")).string();
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      failure_ = "保存文件失败: " + std::string(std::strerror(errno));
      return false;
    }
    temp_path_ = temp;
    return true;
  }

  using Clock = std::chrono::steady_clock;

  std::string folder_;
  std::string file_name_;
  std::chrono::seconds stall_limit_;
  Clock::time_point last_byte_ = Clock::now();
  bool stalled_ = false;
  int status_ = 0;
  std::string reason_;
  bool head_complete_ = false;
  std::string failure_;
  int fd_ = -1;
  std::string temp_path_;
};

std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->on_header(std::string_view(data, size * count));
  return size * count;
}

std::size_t body_callback(char* data, std::size_t size, std::size_t count, void* user) {
  return static_cast<Transfer*>(user)->on_body(data, size * count) ? size * count : 0;
}

int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->on_progress() ? 0 : 1;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() {
    if (handle != nullptr) curl_easy_cleanup(handle);
  }
};

}  // namespace

Saved download_to_file(const std::string& url, const std::string& folder, const std::string& file_name,
                       std::chrono::seconds stall_limit) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  EasyHandle easy;
  if (easy.handle == nullptr) return Saved::fail("下载失败: the HTTP client could not be created");
  Transfer transfer(folder, file_name, stall_limit);
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* curl = easy.handle;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);  // the reason phrase lives in HTTP/1.1's status line
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // No limit on the whole transfer, but a server that stops sending is given up on. libcurl's own
  // low-speed check averages over several seconds, so the time since the last byte is kept here.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress_callback);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, header_callback);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, body_callback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) return Saved::fail(transfer.failure_for(error_text[0] != '\0' ? error_text : curl_easy_strerror(code)));
  return transfer.finish();
}

}  // namespace zip
