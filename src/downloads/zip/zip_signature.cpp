/*
 * Opens the file read-only and reads its first four bytes, retrying reads cut by signals and
 * stopping at end of file or any other error; fewer than four bytes means not a ZIP.
 */
#include "downloads/zip/zip_signature.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "downloads/zip/little_endian.hpp"

namespace zip {

bool is_zip_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::uint8_t head[4];
  std::size_t got = 0;
  while (got < sizeof head) {
    ssize_t count = ::read(fd, head + got, sizeof head - got);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    got += static_cast<std::size_t>(count);
  }
  ::close(fd);
  if (got < sizeof head) return false;
  std::uint32_t signature = load_u32(head);
  return signature == 0x04034B50 || signature == 0x06054B50 || signature == 0x08074B50;
}

}  // namespace zip
