/*
 * Writes the contents to a uniquely named temporary file beside the path, syncs it to disk and
 * renames it over the path. If any step fails, the temporary file is removed and the call fails
 * with the errno text of the first step that failed.
 */
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/uuid.hpp"

namespace platform {

support::Result<bool> write_file_atomically(const std::string& path, const std::string& contents) {
  const std::string temporary = path + "." + support::uuid_v4() + ".tmp";
  // O_EXCL makes open fail rather than reuse an existing file of the same name, and mode 0600
  // gives access to the owner alone.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return support::Result<bool>::fail(std::string("failed to write file: ") + std::strerror(errno));
  std::size_t written = 0;
  while (written < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    written += std::size_t(n);
  }
  // A short count means the loop stopped on a failed write, so its errno is captured here before
  // fsync, close or rename can overwrite it.
  const int write_error = written == contents.size() ? 0 : errno;
  const bool synced = write_error == 0 && ::fsync(fd) == 0;
  const int sync_error = errno;
  ::close(fd);
  if (!synced || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = write_error ? write_error : (synced ? errno : sync_error);
    ::unlink(temporary.c_str());
    return support::Result<bool>::fail(std::string("failed to write file: ") + std::strerror(error));
  }
  return support::Result<bool>::ok(true);
}

}  // namespace platform
