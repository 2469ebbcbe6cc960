/*
 * Answers path queries with std::filesystem, working on the strings alone. resolve_directory is
 * the exception: it names the app data or download folder. resolve also differs, since it uses the
 * process's current directory. Every answer is JSON-encoded.
 */
#include "platform/facilities/path_facility.hpp"

#include <filesystem>

#include "platform/app_paths.hpp"
#include "platform/application.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

std::string text_arg(const ordered_json& args, const char* key) {
  return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : std::string();
}

}  // namespace

void PathFacility::call(Application& app, FacilityCall call) {
  const auto& op = call.operation;
  const auto& args = call.args;
  auto answer = [&](const ordered_json& value) { call.reply->resolve(value.dump()); };
  if (op == "resolve_directory") {
    const std::string directory = text_arg(args, "directory");
    if (directory == "AppData") return answer(app.app_data_dir());
    if (directory == "Download") return answer(download_dir());
    return call.reply->reject("path.resolve_directory: unknown directory " + directory);
  }
  if (op == "join") {
    if (!args.contains("paths") || !args["paths"].is_array()) return call.reply->reject("path.join: missing paths");
    fs::path joined;
    for (const auto& part : args["paths"]) {
      if (!part.is_string()) return call.reply->reject("path.join: every path must be a text");
      // /= replaces the joined path when a part is absolute, so ["a", "/b", "c"] gives "/b/c".
      joined /= part.get<std::string>();
    }
    return answer(joined.lexically_normal().string());
  }
  // A missing path becomes empty, so basename answers "" and is_absolute answers false.
  const fs::path path(text_arg(args, "path"));
  if (op == "basename") return answer(path.filename().string());
  if (op == "dirname") return answer(path.parent_path().string());
  if (op == "extname") {
    const auto extension = path.extension().string();
    // extension() keeps the leading dot, which is dropped here: "a/b.tar.gz" gives "gz", and "a/b"
    // gives "".
    return answer(extension.empty() ? extension : extension.substr(1));
  }
  if (op == "is_absolute") return answer(path.is_absolute());
  if (op == "normalize") return answer(path.lexically_normal().string());
  // A relative path is prefixed with the current directory, so "x/../y" run from "/home/a" gives
  // "/home/a/y".
  if (op == "resolve") return answer(fs::absolute(path).lexically_normal().string());
  call.reply->reject("path." + op + " is not available");
}

}  // namespace platform
