#include "downloads/zip/extract_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "downloads/zip/cached_buffer.hpp"
#include "support/blocking_pool.hpp"
#include "support/uuid.hpp"

namespace zip {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// From this size on, an entry's chunks are written on another thread while the next one is
// decoded: decoding and writing then each take a core instead of taking turns on one.
constexpr std::uint64_t kOverlapFrom = 4 << 20;
constexpr std::size_t kOverlapChunk = 1 << 20;

using Failure = std::optional<std::string>;

Failure write_all(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::string(std::strerror(errno));
    }
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return std::nullopt;
}

Failure copy_entry(EntryReader& entry, int fd) {
  CachedBuffer buffer(kChunk);
  while (true) {
    auto got = entry.next(std::span(buffer.data(), buffer.size()));
    if (!got) return got.error();
    if (got.value().empty()) return std::nullopt;
    if (auto failed = write_all(fd, got.value().data(), got.value().size())) return failed;
  }
}

// At most one write in flight on the blocking pool; it is always waited for before its bytes go.
class BackgroundWrite {
 public:
  explicit BackgroundWrite(int fd) : fd_(fd) {}
  BackgroundWrite(const BackgroundWrite&) = delete;
  BackgroundWrite& operator=(const BackgroundWrite&) = delete;
  ~BackgroundWrite() { (void)wait(); }

  void start(std::span<const std::uint8_t> bytes) {
    std::packaged_task<Failure()> write([fd = fd_, bytes] { return write_all(fd, bytes.data(), bytes.size()); });
    pending_ = write.get_future();
    support::BlockingPool::shared().run(std::packaged_task<void()>([write = std::move(write)]() mutable { write(); }));
  }

  // The failure of the write in flight, once it is over.
  Failure wait() {
    if (!pending_.valid()) return std::nullopt;
    return pending_.get();
  }

 private:
  int fd_;
  std::future<Failure> pending_;
};

// Decodes into one buffer while the other is written. The verdicts come in the order of the serial
// copy: a failed write stands before a failure to decode the bytes after it.
Failure copy_entry_overlapped(EntryReader& entry, int fd) {
  CachedBuffer first(kOverlapChunk), second(kOverlapChunk);
  CachedBuffer* into = &first;
  BackgroundWrite writing(fd);
  while (true) {
    auto got = entry.next(std::span(into->data(), into->size()));
    Failure written = writing.wait();
    if (written) return written;
    if (!got) return got.error();
    if (got.value().empty()) return std::nullopt;
    if (got.value().data() != into->data()) {
      // The decoder's own buffer, valid only until its next call: written here and now.
      if (auto failed = write_all(fd, got.value().data(), got.value().size())) return failed;
      continue;
    }
    writing.start(got.value());
    into = into == &first ? &second : &first;
  }
}

}  // namespace

std::optional<std::string> extract_file(EntryReader& entry, int folder, const std::string& name,
                                        const std::string& output) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
    return "创建文件 " + output + " 失败: " + std::strerror(EISDIR);
  }
  const std::string hidden = "." + support::uuid_v4() + ".part";
  int fd = ::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return "创建文件 " + output + " 失败: " + std::strerror(errno);
  auto failed = entry.size() >= kOverlapFrom ? copy_entry_overlapped(entry, fd) : copy_entry(entry, fd);
  if (::close(fd) != 0 && !failed) failed = std::string(std::strerror(errno));
  if (failed) {
    ::unlinkat(folder, hidden.c_str(), 0);
    return "写入文件 " + output + " 失败: " + *failed;
  }
  if (::renameat(folder, hidden.c_str(), folder, name.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlinkat(folder, hidden.c_str(), 0);
    return "创建文件 " + output + " 失败: " + reason;
  }
  return std::nullopt;
}

}  // namespace zip
