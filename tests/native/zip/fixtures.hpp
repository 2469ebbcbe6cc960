#pragma once

#include <filesystem>
#include <string>

namespace ziptest {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& data);

// Runs a shell command line; its exit status.
int run(const std::string& command);

// Archives made once per test run by python3's zipfile (stored, deflate, bzip2, lzma) and 7zz
// (deflate64), each holding "data.bin" (fixture_content()), "empty.txt" and "folder/".
const TempDir& tool_fixtures();
const std::string& fixture_content();

}  // namespace ziptest
