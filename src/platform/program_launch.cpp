/*
 * Starts external programs with posix_spawnp and reaps them; the pid that start_program answers is
 * meant for exited_well, which blocks until that child ends.
 */
#include "platform/program_launch.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

std::variant<pid_t, std::string> start_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  // The argv pointers point into args, which is held by value for the whole call; args must hold
  // at least the program name.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return std::string(std::strerror(error));
  int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return std::string(std::strerror(error));
  return pid;
}

bool exited_well(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
