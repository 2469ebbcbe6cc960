/*
 * Holds the file helpers that the zip tests share, plus a folder of archives made once per process
 * by external tools. The tools work from a shared 700 KiB sample, an empty file and an empty
 * folder, so the readers are tested on archives written by other writers.
 */
#include "fixtures.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "zip_writer.hpp"

namespace ziptest {

std::string read_file(const std::filesystem::path& path) {
  // A file that cannot be opened yields an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& data) {
  // Truncating means shorter data fully replaces a longer file that is already there.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

int run(const std::string& command) { return std::system(command.c_str()); }

const std::string& fixture_content() {
  static const std::string content = sample_content(700 * 1024, 7);
  return content;
}

const TempDir& tool_fixtures() {
  // Both statics are built once per process. If the initializer lambda throws, made stays
  // uninitialized and the next call runs the lambda again in the same folder.
  static const TempDir dir;
  static const bool made = [](const TempDir& d) {
    write_file(d.path() / "data.bin", fixture_content());
    write_file(d.path() / "empty.txt", "");
    std::filesystem::create_directory(d.path() / "folder");
    std::string quoted = "'" + d.path().string() + "'";
    if (run("python3 '" ZIP_TEST_SOURCE_DIR "/make_fixtures.py' " + quoted) != 0)
      throw std::runtime_error("python3 fixtures failed");
    // Running inside the folder makes the archive hold relative names. The tool's normal output is
    // discarded so it does not clutter the test log.
    if (run("cd " + quoted +
            " && 7zz a -tzip -mm=Deflate64 -mx=9 deflate64.zip data.bin empty.txt folder > /dev/null") != 0)
      throw std::runtime_error("7zz fixture failed");
    return true;
  }(dir);
  (void)made;
  return dir;
}

}  // namespace ziptest
