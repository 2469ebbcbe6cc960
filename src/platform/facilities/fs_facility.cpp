/*
 * Runs file operations for pages on a shared blocking pool, so the main thread never waits on
 * disk. call() moves the whole FacilityCall into a pool task, where perform() dispatches on the
 * operation and returns either JSON text or error text for the reply. target() maps the arguments
 * to the single path an operation acts on. call() dereferences call.target, so it relies on a path
 * having been set.
 */
#include "platform/facilities/fs_facility.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>

#include "platform/application.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_reading.hpp"
#include "support/blocking_pool.hpp"
#include "support/result.hpp"
#include "support/utf8.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

bool flag(const ordered_json& options, const char* key) {
  return options.is_object() && options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
}

// A file (or folder) that the page could not read or use, moved beside itself as
// "<path>.damaged-<local time>" so that a new one can be written without losing it. An existing
// name is never replaced: a second copy in the same second gets a number.
support::Result<std::string> set_aside(const std::string& path) {
  using Moved = support::Result<std::string>;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32];
  // A failed localtime_r, or strftime returning 0 because the stamp did not fit, is reported as no
  // local time.
  if (!::localtime_r(&now, &local) || !std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) {
    return Moved::fail("failed to set file aside: no local time");
  }
  const std::string stem = path + ".damaged-" + stamp;
  for (int copy = 1; copy <= 100; ++copy) {
    // Copy 1 uses the bare stem; later copies append "-2", "-3" and so on, up to "-100".
    const std::string target = copy == 1 ? stem : stem + "-" + std::to_string(copy);
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST instead of
    // overwriting it, so checking the name and moving the file are one step.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Moved::ok(target);
    // Any error other than a taken name, such as a missing source, stops the search at once.
    if (errno != EEXIST) return Moved::fail(std::string("failed to set file aside: ") + std::strerror(errno));
  }
  return Moved::fail("failed to set file aside: too many copies");
}

// The JSON text of the operation's value, or its error text. Runs where blocking is allowed.
support::Result<std::string> perform(const std::string& op, const std::string& path, const ordered_json& args) {
  using Answer = support::Result<std::string>;
  const auto options = args.contains("options") ? args["options"] : ordered_json::object();
  std::error_code error;
  if (op == "exists") {
    // The error_code overloads report failure in error instead of throwing.
    const bool found = fs::exists(path, error);
    if (error) return Answer::fail("failed to check path: " + error.message());
    return Answer::ok(found ? "true" : "false");
  }
  if (op == "mkdir") {
    if (flag(options, "recursive")) {
      fs::create_directories(path, error);
    } else {
      // Without recursive, the parent must already exist. A directory that already exists is not
      // an error in either form.
      fs::create_directory(path, error);
    }
    if (error) return Answer::fail("failed to create directory: " + error.message());
    return Answer::ok("null");
  }
  if (op == "read_text_file") {
    auto contents = read_regular_file(path);
    if (!contents) return Answer::fail(contents.error());
    // The text is returned as a JSON string, and dump() cannot encode invalid UTF-8, so such files
    // are refused here.
    if (!support::is_valid_utf8(contents.value())) return Answer::fail("failed to read file: not UTF-8 text");
    return Answer::ok(ordered_json(contents.value()).dump());
  }
  if (op == "write_text_file") {
    if (!args.contains("contents") || !args["contents"].is_string()) {
      return Answer::fail("fs.write_text_file: missing contents");
    }
    auto written = write_file_atomically(path, args["contents"].get<std::string>());
    if (!written) return Answer::fail(written.error());
    return Answer::ok("null");
  }
  if (op == "set_aside") {
    auto moved = set_aside(path);
    if (!moved) return Answer::fail(moved.error());
    // The answer is the new path, as a JSON string.
    return Answer::ok(ordered_json(moved.value()).dump());
  }
  return Answer::fail("fs." + op + " is not available");
}

}  // namespace

void FsFacility::call(Application&, FacilityCall call) {
  // A file may be large, slow or no file at all: the main thread never waits on one.
  support::BlockingPool::shared().run(std::packaged_task<void()>([call = std::move(call)] {
    try {
      auto answer = perform(call.operation, *call.target, call.args);
      if (answer) return call.reply->resolve(answer.value());
      call.reply->reject(answer.error());
    } catch (const std::exception& failure) {
      // Anything perform throws becomes a rejection instead of escaping into the pool's thread.
      call.reply->reject(failure.what());
    }
  }));
}

std::optional<std::string> FsFacility::target(Application& app, const std::string&, const ordered_json& args) const {
  if (!args.contains("path") || !args["path"].is_string()) return std::nullopt;
  const fs::path path(args["path"].get<std::string>());
  const auto options = args.contains("options") ? args["options"] : ordered_json::object();
  // With baseDir "AppData", the path is joined under the app data folder and normalized, so
  // "cfg/../a.json" gives "<app data>/a.json"; an absolute path replaces the base in that join.
  // Otherwise only absolute paths get a target.
  const bool in_app_data = options.is_object() && options.contains("baseDir") && options["baseDir"] == "AppData";
  if (in_app_data) return (fs::path(app.app_data_dir()) / path).lexically_normal().string();
  if (path.is_absolute()) return path.lexically_normal().string();
  return std::nullopt;
}

}  // namespace platform
