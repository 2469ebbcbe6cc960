#include "platform/file_reading.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace platform {
namespace {

using Read = support::Result<std::string>;

std::optional<std::string> kind_refused(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return std::string("failed to read file: ") + std::strerror(EISDIR);
  if (!S_ISREG(status.st_mode)) return std::string("failed to read file: not a regular file");
  return std::nullopt;
}

}  // namespace

Read read_regular_file(const std::string& path) {
  // Looked at before it is opened: opening a FIFO waits for a writer, opening a device may act on it.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return Read::fail(std::string("failed to open file: ") + std::strerror(errno));
  if (auto refused = kind_refused(status)) return Read::fail(*refused);
  // Non-blocking and looked at again once open: the path may have been replaced in between.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Read::fail(std::string("failed to open file: ") + std::strerror(errno));
  const auto refused =
      ::fstat(fd, &status) == 0 ? kind_refused(status) : std::string("failed to read file: ") + std::strerror(errno);
  if (refused) {
    ::close(fd);
    return Read::fail(*refused);
  }
  std::string contents;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return Read::fail("failed to read file: " + reason);
    }
    if (got == 0) break;
    contents.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return Read::ok(std::move(contents));
}

}  // namespace platform
