#include "platform/facilities/fs_facility.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/application.hpp"
#include "platform/atomic_file.hpp"
#include "support/utf8.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

bool flag(const ordered_json& options, const char* key) {
  return options.is_object() && options.contains(key) && options[key].is_boolean() && options[key].get<bool>();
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
    std::ifstream in(path, std::ios::binary);
    if (!in) return call.reply->reject(std::string("failed to open file: ") + std::strerror(errno));
    std::ostringstream contents;
    contents << in.rdbuf();
    if (in.bad()) return call.reply->reject("failed to read file");
    const std::string text = contents.str();
    if (!support::is_valid_utf8(text)) return call.reply->reject("failed to read file: not UTF-8 text");
    return call.reply->resolve(ordered_json(text).dump());
  }
  if (op == "write_text_file") {
    if (!call.args.contains("contents") || !call.args["contents"].is_string()) {
      return call.reply->reject("fs.write_text_file: missing contents");
    }
    auto written = write_file_atomically(path, call.args["contents"].get<std::string>());
    if (!written) return call.reply->reject(written.error());
    return call.reply->resolve("null");
  }
  call.reply->reject("fs." + op + " is not available");
}

}  // namespace platform
