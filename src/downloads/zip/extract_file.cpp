#include "downloads/zip/extract_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "downloads/zip/cached_buffer.hpp"
#include "support/uuid.hpp"

namespace zip {
namespace {

constexpr std::size_t kChunk = 256 * 1024;

std::optional<std::string> write_all(int fd, const std::uint8_t* data, std::size_t length) {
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

std::optional<std::string> copy_entry(EntryReader& entry, int fd) {
  CachedBuffer buffer(kChunk);
  while (true) {
    auto got = entry.next(std::span(buffer.data(), buffer.size()));
    if (!got) return got.error();
    if (got.value().empty()) return std::nullopt;
    if (auto failed = write_all(fd, got.value().data(), got.value().size())) return failed;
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
  auto failed = copy_entry(entry, fd);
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
