#include "shell/file_commands.hpp"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/log.hpp"
#include "support/runtime.hpp"

extern char** environ;

namespace shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using support::CommandReply;

// --- revealing an item: the desktop's file manager over D-Bus, else its folder in the default handler ---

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

// The program's pid, or the system's reason it could not be started.
std::variant<pid_t, std::string> start_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (error != 0) return std::string(std::strerror(error));
  return pid;
}

bool exited_well(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::variant<pid_t, std::string> open_folder(const fs::path& folder) { return start_program({"xdg-open", folder.string()}); }

// Nothing waits for the programs; a thread of their own collects them, and opens the folder instead
// when the file manager would not show the item.
std::optional<std::string> reveal(const std::string& path) {
  fs::path item = fs::absolute(path).lexically_normal();
  if (!item.has_filename() && item.has_parent_path() && item != item.root_path()) item = item.parent_path();
  const fs::path folder = item.has_parent_path() ? item.parent_path() : item;

  auto show = start_program({"dbus-send", "--session", "--print-reply=literal", "--reply-timeout=10000",
                             "--dest=org.freedesktop.FileManager1", "--type=method_call",
                             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                             "array:string:" + file_uri(item), "string:"});
  if (const pid_t* pid = std::get_if<pid_t>(&show)) {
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

CommandReply open_file_in_directory(const Json& args, support::CommandContext) {
  const std::string path = args.at("path").get<std::string>();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return CommandReply::fail("文件不存在: " + path);
  if (auto failure = reveal(path)) return CommandReply::fail("执行命令失败: " + *failure);
  return CommandReply::ok(nullptr);
}

// --- deleting one regular file inside the home folder ---

std::optional<fs::path> home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) return fs::path(user->pw_dir);
  return std::nullopt;
}

// Canonical when the file system can resolve it, else "." and ".." resolved by text.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// By components, so /home/ann2 is not inside /home/ann.
bool is_inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const auto& part : folder) {
    if (part.empty()) continue;  // a trailing separator
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

bool may_delete(const std::string& path) {
  const auto home = home_folder();
  if (!home || !fs::path(path).is_absolute()) return false;
  std::error_code error;
  fs::path home_resolved = fs::canonical(*home, error);
  if (error) home_resolved = *home;
  return is_inside(resolved(path), home_resolved);
}

CommandReply delete_inside_home(const std::string& path) {
  support::log_line("尝试删除文件: " + path);
  if (!may_delete(path)) return CommandReply::fail("只能删除用户目录下的文件: " + path);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return CommandReply::ok(true);
  if (!S_ISREG(status.st_mode)) return CommandReply::fail("路径不是文件: " + path);
  if (::unlink(path.c_str()) == 0) {
    support::log_line("✅ 文件删除成功: " + path);
    return CommandReply::ok(true);
  }
  const std::string reason = std::strerror(errno);
  support::log_line("❌ 文件删除失败: " + path + " - " + reason);
  return CommandReply::fail("删除失败: " + reason);
}

asio::awaitable<CommandReply> delete_file_safe(Json args, support::CommandContext) {
  auto work = [path = args.at("path").get<std::string>()] { return delete_inside_home(path); };
  co_return co_await support::offload(std::move(work));
}

}  // namespace

std::vector<support::CommandSpec> file_commands() {
  return {
      {"open_file_in_directory", support::CommandMode::Sync, {{"path", support::KeyKind::Text}}, open_file_in_directory, {}},
      {"delete_file_safe", support::CommandMode::Task, {{"path", support::KeyKind::Text}}, {}, delete_file_safe},
  };
}

}  // namespace shell
