#include "platform/facilities/fs_facility.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/application.hpp"
#include "platform/atomic_file.hpp"
#include "support/result.hpp"
#include "support/utf8.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

bool flag(const ordered_json& options, const char* key) {
  return options.is_object() && options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
}

// A folder opens like a file but fails its first read: every read error is reported.
support::Result<std::string> read_whole_file(const std::string& path) {
  using Read = support::Result<std::string>;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Read::fail(std::string("failed to open file: ") + std::strerror(errno));
  std::string contents;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return Read::fail("failed to read file: " + reason);
    }
    if (got == 0) break;
    contents.append(buffer, std::size_t(got));
  }
  ::close(fd);
  return Read::ok(std::move(contents));
}

// A file (or folder) that the page could not read or use, moved beside itself as
// "<path>.damaged-<local time>" so that a new one can be written without losing it. An existing
// name is never replaced: a second copy in the same second gets a number.
support::Result<std::string> set_aside(const std::string& path) {
  using Moved = support::Result<std::string>;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32];
  if (!::localtime_r(&now, &local) || !std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) {
    return Moved::fail("failed to set file aside: no local time");
  }
  const std::string stem = path + ".damaged-" + stamp;
  for (int copy = 1; copy <= 100; ++copy) {
    const std::string target = copy == 1 ? stem : stem + "-" + std::to_string(copy);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Moved::ok(target);
    if (errno != EEXIST) return Moved::fail(std::string("failed to set file aside: ") + std::strerror(errno));
  }
  return Moved::fail("failed to set file aside: too many copies");
}

}  // namespace

std::optional<std::string> FsFacility::target(Application& app, const std::string&, const ordered_json& args) const {
  if (!args.contains("path") || !args["path"].is_string()) return std::nullopt;
  const fs::path path(args["path"].get<std::string>());
  const auto options = args.contains("options") ? args["options"] : ordered_json::object();
  const bool in_app_data = options.is_object() && options.contains("baseDir") && options["baseDir"] == "AppData";
  if (in_app_data) return (fs::path(app.app_data_dir()) / path).lexically_normal().string();
  if (path.is_absolute()) return path.lexically_normal().string();
  return std::nullopt;
}

void FsFacility::call(Application&, FacilityCall call) {
  const std::string path = *call.target;
  const auto options = call.args.contains("options") ? call.args["options"] : ordered_json::object();
  const auto& op = call.operation;
  std::error_code error;
  if (op == "exists") {
    const bool found = fs::exists(path, error);
    if (error) return call.reply->reject("failed to check path: " + error.message());
    return call.reply->resolve(found ? "true" : "false");
  }
  if (op == "mkdir") {
    if (flag(options, "recursive")) {
      fs::create_directories(path, error);
    } else {
      fs::create_directory(path, error);
    }
    if (error) return call.reply->reject("failed to create directory: " + error.message());
    return call.reply->resolve("null");
  }
  if (op == "read_text_file") {
    auto contents = read_whole_file(path);
    if (!contents) return call.reply->reject(contents.error());
    if (!support::is_valid_utf8(contents.value())) return call.reply->reject("failed to read file: not UTF-8 text");
    return call.reply->resolve(ordered_json(contents.value()).dump());
  }
  if (op == "write_text_file") {
    if (!call.args.contains("contents") || !call.args["contents"].is_string()) {
      return call.reply->reject("fs.write_text_file: missing contents");
    }
    auto written = write_file_atomically(path, call.args["contents"].get<std::string>());
    if (!written) return call.reply->reject(written.error());
    return call.reply->resolve("null");
  }
  if (op == "set_aside") {
    auto moved = set_aside(path);
    if (!moved) return call.reply->reject(moved.error());
    return call.reply->resolve(ordered_json(moved.value()).dump());
  }
  call.reply->reject("fs." + op + " is not available");
}

}  // namespace platform
