/*
 * Checks write_file_atomically: a successful write replaces the whole old content and leaves the
 * target as the folder's only entry. A missing folder or a disk that refuses the write yields a
 * named error, and the old file stays.
 */
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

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
  // One entry in the folder shows that no temporary file was left beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  auto missing = platform::write_file_atomically((dir / "no" / "such.json").string(), "{}");
  ASSERT_FALSE(missing.is_ok());
  EXPECT_EQ(missing.error(), "failed to write file: No such file or directory");
}

// A disk that fills up part-way: the file-size limit cuts the write short, then refuses it.
TEST(AtomicFile, a_write_the_disk_refuses_is_an_error_and_the_old_file_stays) {
  const testkit::TempDir temp("atomic");
  const fs::path file = temp.path() / "history.json";
  std::ofstream(file) << "[]";
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // A 4096-byte limit lets the 10000-byte write start and then cuts it short.
  limit.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  auto written = platform::write_file_atomically(file.string(), std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(written.is_ok());
  EXPECT_EQ(written.error(), "failed to write file: File too large");
  EXPECT_EQ(read(file), "[]");
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

}  // namespace
