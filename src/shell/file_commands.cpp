#include "shell/file_commands.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/reveal.hpp"
#include "support/log.hpp"
#include "support/runtime.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using support::CommandReply;

CommandReply open_file_in_directory(const Json& args, support::CommandContext) {
  const std::string path = args.at("path").get<std::string>();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return CommandReply::fail("文件不存在: " + path);
  if (auto failure = platform::reveal_in_file_manager(path)) return CommandReply::fail("执行命令失败: " + *failure);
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

// Where the path itself lies: its folder resolved, its last component kept as it is, so a link
// is located, not followed. This is what a removal acts on.
fs::path location(const fs::path& path) {
  const fs::path name = path.filename();
  if (name.empty() || name == "." || name == "..") return resolved(path);
  return resolved(path.parent_path()) / name;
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

// The file a deletion may act on: the path's own location, when both it and what the path
// resolves to lie inside the home folder.
std::optional<fs::path> deletable(const std::string& path) {
  const auto home = home_folder();
  if (!home || !fs::path(path).is_absolute()) return std::nullopt;
  std::error_code error;
  fs::path home_resolved = fs::canonical(*home, error);
  if (error) home_resolved = *home;
  fs::path own = location(path);
  if (!is_inside(own, home_resolved) || !is_inside(resolved(path), home_resolved)) return std::nullopt;
  return own;
}

CommandReply delete_inside_home(const std::string& path) {
  support::log_line("尝试删除文件: " + path);
  const auto file = deletable(path);
  if (!file) return CommandReply::fail("只能删除用户目录下的文件: " + path);
  // The path as sent, as the kernel reads it: "link/missing/.." names nothing, though by text it
  // leads to "link/", and the file there may lie where the link points.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return CommandReply::ok(true);
  if (!S_ISREG(status.st_mode)) return CommandReply::fail("路径不是文件: " + path);
  if (::unlink(file->c_str()) == 0) {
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

std::vector<support::CommandRow> file_commands() {
  return {
      {.name = "open_file_in_directory",
       .mode = support::CommandMode::Sync,
       .keys = {{.name = "path", .kind = support::KeyKind::Text}},
       .sync = open_file_in_directory},
      {.name = "delete_file_safe",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "path", .kind = support::KeyKind::Text}},
       .task = delete_file_safe},
  };
}

}  // namespace shell
