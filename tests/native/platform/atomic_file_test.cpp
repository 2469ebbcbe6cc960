#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AtomicFile, replaces_the_whole_file_and_leaves_no_temporary) {
  const testkit::TempDir temp("atomic");
  const fs::path& dir = temp.path();
  const fs::path file = dir / "accounts.json";
  std::ofstream(file) << "a much longer old content that must not survive";
  ASSERT_TRUE(platform::write_file_atomically(file.string(), "{}").is_ok());
  EXPECT_EQ(read(file), "{}");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  auto missing = platform::write_file_atomically((dir / "no" / "such.json").string(), "{}");
  ASSERT_FALSE(missing.is_ok());
  EXPECT_EQ(missing.error(), "failed to write file: No such file or directory");
}

}  // namespace
