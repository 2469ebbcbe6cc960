/*
 * Checks `start_program`, which returns either the child's pid or the system's error text. The
 * first test holds a socket, a pipe and a file that are not close-on-exec, then checks that the
 * child saw only descriptors 0, 1 and 2. The second checks that a program missing from the search
 * path yields the error string rather than a pid.
 */
#include "platform/program_launch.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

TEST(StartProgram, PassesOnlyStandardInputOutputAndError) {
  // What an application holds: a socket, a pipe and a file, none of them close-on-exec.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // The listing name includes the pid, so test processes running at the same time do not share a
  // file. The ".held" file is the extra open descriptor.
  const fs::path listing = fs::temp_directory_path() / ("open-descriptors-" + std::to_string(::getpid()));
  std::ofstream held(listing.string() + ".held");
  // A descriptor of 3 or more proves the socket is not one of the standard three, so its absence
  // in the child is meaningful.
  ASSERT_GE(socket, 3);

  const auto started = platform::start_program({OPEN_DESCRIPTORS_PROGRAM, listing.string()});
  ASSERT_TRUE(std::holds_alternative<pid_t>(started)) << std::get<std::string>(started);
  ASSERT_TRUE(platform::exited_well(std::get<pid_t>(started)));
  std::stringstream seen;
  seen << std::ifstream(listing).rdbuf();
  // Exactly three lines: anything else that was inherited would show up as an extra number.
  EXPECT_EQ(seen.str(), "0\n1\n2\n");

  ::close(socket);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  held.close();
  fs::remove(listing);
  fs::remove(listing.string() + ".held");
}

TEST(StartProgram, AProgramThatIsNotThereIsTheSystemsReason) {
  const auto started = platform::start_program({"quillora-no-such-program"});
  ASSERT_TRUE(std::holds_alternative<std::string>(started));
  // The error text is the system's message for a missing file, not a message of the application.
  EXPECT_EQ(std::get<std::string>(started), "No such file or directory");
}

}  // namespace
