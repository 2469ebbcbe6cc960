#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace zip {

// An open folder inside the target folder, reached without following a link below the target.
class OutputFolder {
 public:
  // Opens the target folder itself (a link there is the seller's own choice), then walks down
  // `parts`, creating missing folders. Refused when a part is a link or anything but a folder.
  static support::Result<OutputFolder> open(const std::filesystem::path& target, const std::vector<std::string>& parts);

  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  int fd() const { return fd_; }

 private:
  explicit OutputFolder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The entry name's components below the target, "." and ".." resolved by text; the name must
// not leave the target (see leaves_target).
std::vector<std::string> name_components(const std::string& entry_name);

}  // namespace zip
