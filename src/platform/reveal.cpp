/*
 * Reveals a path by sending ShowItems to the desktop file manager through dbus-send, and falls
 * back to xdg-open on the containing folder. Detached threads wait on each child so that it is
 * reaped.
 */
#include "platform/reveal.hpp"

#include <cctype>
#include <filesystem>
#include <thread>
#include <variant>
#include <vector>

#include "platform/program_launch.hpp"

namespace platform {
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
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::variant<pid_t, std::string> open_folder(const fs::path& folder) {
  return start_program({"xdg-open", folder.string()});
}

}  // namespace

// A thread of its own collects the programs, and opens the folder instead when the file manager
// would not show the item.
std::optional<std::string> reveal_in_file_manager(const std::string& path) {
  fs::path item = fs::absolute(path).lexically_normal();
  // A path ending in a slash, such as "/a/b/", has an empty filename, so the folder "/a/b" itself
  // becomes the item.
  if (!item.has_filename() && item.has_parent_path() && item != item.root_path()) item = item.parent_path();
  const fs::path folder = item.has_parent_path() ? item.parent_path() : item;

  auto show =
      start_program({"dbus-send", "--session", "--print-reply=literal", "--reply-timeout=10000",
                     "--dest=org.freedesktop.FileManager1", "--type=method_call", "/org/freedesktop/FileManager1",
                     "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(item), "string:"});
  if (const pid_t* pid = std::get_if<pid_t>(&show)) {
    // dbus-send waits for the reply, for up to 10000 ms, so a non-zero exit means the file manager
    // did not show the item. The thread then opens the folder and reaps that program too.
    std::thread([pid = *pid, folder] {
      if (exited_well(pid)) return;
      const auto opened = open_folder(folder);
      if (const pid_t* opener = std::get_if<pid_t>(&opened)) exited_well(*opener);
    }).detach();
    return std::nullopt;
  }
  auto opened = open_folder(folder);
  if (const std::string* reason = std::get_if<std::string>(&opened)) return *reason;
  std::thread([pid = std::get<pid_t>(opened)] { exited_well(pid); }).detach();
  return std::nullopt;
}

}  // namespace platform
