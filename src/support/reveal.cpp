/*
 * Shows a file in the desktop file manager. reveal_in_file_manager asks the FileManager1 service
 * on the session bus through dbus-send, and falls back to opening the containing folder with
 * xdg-open. Programs are started with posix_spawnp and reaped by detached threads, so the caller
 * never waits for them.
 */
#include "support/reveal.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <variant>
#include <vector>

extern char** environ;

namespace support {
namespace {

namespace fs = std::filesystem;

std::string file_uri(const fs::path& absolute) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : absolute.string()) {
    // Commas too: dbus-send splits its array items at them.
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += char(c);
    } else {
      // Every other byte is percent-encoded, so a space becomes %20 and a comma %2C.
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

// The program's pid, or the system's reason it could not be started.
std::variant<pid_t, std::string> start_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Searches PATH for the program; a failure comes back as error text rather than through errno.
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) return std::string(std::strerror(error));
  return pid;
}

bool exited_well(pid_t pid) {
  int status = 0;
  // Reaps the child, retrying when a signal interrupts the wait; only a normal exit with status 0
  // counts as success.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::variant<pid_t, std::string> open_folder(const fs::path& folder) { return start_program({"xdg-open", folder.string()}); }

}  // namespace

// A thread of its own collects the programs, and opens the folder instead when the file manager
// would not show the item.
std::optional<std::string> reveal_in_file_manager(const std::string& path) {
  fs::path item = fs::absolute(path).lexically_normal();
  // A trailing separator leaves no filename, so "/a/b/" becomes "/a/b"; the root stays as it is.
  if (!item.has_filename() && item.has_parent_path() && item != item.root_path()) item = item.parent_path();
  const fs::path folder = item.has_parent_path() ? item.parent_path() : item;

  auto show = start_program({"dbus-send", "--session", "--print-reply=literal", "--reply-timeout=10000",
                             "--dest=org.freedesktop.FileManager1", "--type=method_call",
                             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                             "array:string:" + file_uri(item), "string:"});
  if (const pid_t* pid = std::get_if<pid_t>(&show)) {
    std::thread([pid = *pid, folder] {
      // Falls back to the folder when dbus-send fails or exits with a nonzero status.
      if (exited_well(pid)) return;
      const auto opened = open_folder(folder);
      if (const pid_t* opener = std::get_if<pid_t>(&opened)) exited_well(*opener);
    }).detach();
    return std::nullopt;
  }
  auto opened = open_folder(folder);
  // Only when neither program could be started does the caller get an error; success means
  // started, not shown.
  if (const std::string* reason = std::get_if<std::string>(&opened)) return *reason;
  std::thread([pid = std::get<pid_t>(opened)] { exited_well(pid); }).detach();
  return std::nullopt;
}

}  // namespace support
