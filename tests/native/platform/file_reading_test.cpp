/*
 * Checks read_regular_file. A regular file is read whole. Anything else is refused at once with an
 * error naming why, even a FIFO that would block an ordinary open forever. Each refused read runs
 * on its own thread with a 5-second bound, so a read that blocks fails the test instead of hanging
 * it.
 */
#include "platform/file_reading.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "kit/temp_dir.hpp"

namespace {

TEST(FileReading, reads_a_regular_file_whole) {
  const testkit::TempDir temp("file-reading");
  const std::string text(200 * 1024, 'x');
  std::ofstream(temp / "accounts.json") << text;
  const auto read = platform::read_regular_file(temp / "accounts.json");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value(), text);
}

// A FIFO without a writer would hold an ordinary open for good: it must be refused at once.
TEST(FileReading, refuses_what_is_no_regular_file_without_waiting_on_it) {
  const testkit::TempDir temp("file-reading");
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = temp / "socket";
  // The address is zero-filled and copy writes no terminator, so the path must be shorter than
  // sun_path to stay terminated.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::ofstream(temp / "target") << "{}";
  // The link case shows that a symlink is judged by what it points at.
  ASSERT_EQ(::symlink((temp / "fifo").c_str(), (temp / "link-to-fifo").c_str()), 0);

  const std::pair<std::string, std::string> cases[] = {
      {temp / "fifo", "failed to read file: not a regular file"},
      {temp / "link-to-fifo", "failed to read file: not a regular file"},
      {socket_path, "failed to read file: not a regular file"},
      {"/dev/null", "failed to read file: not a regular file"},
      {temp.path().string(), "failed to read file: Is a directory"},
      {temp / "missing.json", "failed to open file: No such file or directory"},
  };
  for (const auto& [path, error] : cases) {
    auto reading = std::async(std::launch::async, [path] { return platform::read_regular_file(path); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready) << path << " blocked";
    const auto read = reading.get();
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), error) << path;
  }
  ::close(listener);
}

}  // namespace
