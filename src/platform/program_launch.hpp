#pragma once

#include <sys/types.h>

#include <string>
#include <variant>
#include <vector>

namespace platform {

// Starts a program found on the search path, without a shell. It inherits only standard input, output
// and error: none of the application's sockets or files reach it, whatever their close-on-exec flag.
// Answers the program's pid, or the system's reason it could not be started. The caller reaps it.
std::variant<pid_t, std::string> start_program(std::vector<std::string> args);

// Waits for the program to end; true when it exited with status 0.
bool exited_well(pid_t pid);

}  // namespace platform
