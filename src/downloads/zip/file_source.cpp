/*
 * Reads an archive file through positioned reads on one descriptor, so no shared file offset moves
 * and each read names its own position. The size is taken once from fstat when the file is opened.
 */
#include "downloads/zip/file_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zip {

support::Result<std::unique_ptr<FileSource>> FileSource::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return support::Result<std::unique_ptr<FileSource>>::fail(std::strerror(errno));
  struct stat info {};
  // No FileSource owns the descriptor yet, so it is closed here; errno is copied first because
  // close may change it.
  if (::fstat(fd, &info) != 0) {
    std::string reason = std::strerror(errno);
    ::close(fd);
    return support::Result<std::unique_ptr<FileSource>>::fail(reason);
  }
  return support::Result<std::unique_ptr<FileSource>>::ok(
      std::unique_ptr<FileSource>(new FileSource(fd, static_cast<std::uint64_t>(info.st_size))));
}

FileSource::~FileSource() { ::close(fd_); }

support::Result<std::size_t> FileSource::read_at(std::uint64_t offset, void* buffer, std::size_t length) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    // pread may deliver fewer bytes than asked, so the loop continues from where it stopped until
    // `length` is reached.
    ssize_t got = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return support::Result<std::size_t>::fail(std::strerror(errno));
    }
    // End of file gives a short count, not an error: 100 bytes asked at offset size-40 answer 40.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return support::Result<std::size_t>::ok(done);
}

}  // namespace zip
