/*
 * Unlinks one path; on failure returns the strerror text for errno, otherwise no value.
 */
#include "downloads/zip/remove_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zip {

std::optional<std::string> remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace zip
