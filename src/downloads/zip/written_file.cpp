#include "downloads/zip/written_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zip {
namespace {

using Placed = support::Result<WrittenFile>;

std::string reason() { return std::strerror(errno); }

// File systems without the no-replace move (some network ones) get a plain move onto the name
// that was just found free.
bool move_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

Placed place_under_free_name(const std::string& hidden, const std::string& folder, const std::string& name,
                             downloads::DownloadManager& tasks) {
  struct stat status {};
  if (::lstat(hidden.c_str(), &status) != 0) return Placed::fail("保存文件失败: " + reason());
  std::string failure;
  const auto placed = tasks.claim_name(folder, name, [&](const downloads::NameChoice& offered) {
    if (move_without_replacing(hidden, offered.path)) return downloads::Claim::Taken;
    // Put there since it was found free, or a dangling link: that name counts as taken.
    if (errno == EEXIST) return downloads::Claim::Occupied;
    failure = reason();
    return downloads::Claim::Failed;
  });
  if (placed) return Placed::ok(WrittenFile{placed->path, placed->name, status.st_dev, status.st_ino});
  return Placed::fail("保存文件失败: " + (failure.empty() ? "无法生成可用的文件名，尝试了太多后缀" : failure));
}

std::optional<std::string> remove_written_file(const WrittenFile& file) {
  struct stat status {};
  if (::lstat(file.path.c_str(), &status) != 0) return reason();
  if (status.st_dev != file.device || status.st_ino != file.inode)
    return std::string("the file was replaced after it was written");
  if (::unlink(file.path.c_str()) != 0) return reason();
  return std::nullopt;
}

}  // namespace zip
