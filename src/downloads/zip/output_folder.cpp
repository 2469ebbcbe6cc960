/*
 * Opens the folder a file goes into by descriptor-relative calls: the target first, then for each
 * component mkdirat and openat with O_NOFOLLOW. Each new descriptor replaces the previous one,
 * which closes, so only the last stays open. name_components turns an entry name into those
 * components.
 */
#include "downloads/zip/output_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace zip {
namespace {

using Opened = support::Result<OutputFolder>;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool is_link(int folder, const std::string& name) {
  struct stat status {};
  // AT_SYMLINK_NOFOLLOW examines the link itself rather than its target.
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

Opened OutputFolder::open(const std::filesystem::path& target, const std::vector<std::string>& parts) {
  int fd = ::open(target.c_str(), kFolderFlags);
  if (fd < 0) return Opened::fail(std::strerror(errno));
  OutputFolder folder(fd);
  std::string walked;
  for (const std::string& part : parts) {
    walked += walked.empty() ? part : "/" + part;
    // EEXIST passes whatever is there; the openat below decides whether it is a usable folder.
    if (::mkdirat(folder.fd(), part.c_str(), 0777) != 0 && errno != EEXIST) return Opened::fail(std::strerror(errno));
    int next = ::openat(folder.fd(), part.c_str(), kFolderFlags | O_NOFOLLOW);
    if (next < 0) {
      // errno is saved before is_link's fstatat can overwrite it.
      const int reason = errno;
      // `walked` names the components so far, as in "a/b is a symbolic link".
      if (is_link(folder.fd(), part)) return Opened::fail(walked + " is a symbolic link");
      return Opened::fail(std::strerror(reason));
    }
    // The move assignment closes the folder just left.
    folder = OutputFolder(next);
  }
  return Opened::ok(std::move(folder));
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    // The self-move check keeps the descriptor from being closed while still held.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> name_components(const std::string& entry_name) {
  std::vector<std::string> parts;
  std::string_view rest(entry_name);
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // "a/../b" gives ["b"] and "a/./b//c" gives ["a", "b", "c"]; a ".." with nothing before it
      // is dropped.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
  return parts;
}

}  // namespace zip
