/*
 * Opens URLs with the desktop's default handler, and shows absolute paths that exist in the file
 * manager; every other operation is rejected.
 */
#include "platform/facilities/opener_facility.hpp"

#include <filesystem>

#include "platform/application.hpp"
#include "platform/desktop_launch.hpp"
#include "platform/reveal.hpp"

namespace platform {
namespace {

std::optional<std::string> text(const nlohmann::ordered_json& args, const char* key) {
  if (!args.contains(key) || !args[key].is_string()) return std::nullopt;
  return args[key].get<std::string>();
}

}  // namespace

std::optional<std::string> OpenerFacility::target(Application&, const std::string& operation,
                                                  const nlohmann::ordered_json& args) const {
  // Only open_url names a target, its url argument. reveal_item_in_dir reads its path in call()
  // and gives no target here.
  return operation == "open_url" ? text(args, "url") : std::nullopt;
}

void OpenerFacility::call(Application&, FacilityCall call) {
  if (call.operation == "open_url")
    return open_with_default_handler(*call.target, answer_when_launched(call.reply, "opener." + call.operation));
  if (call.operation == "reveal_item_in_dir") {
    const auto path = text(call.args, "path");
    if (!path || path->empty()) return call.reply->reject("opener.reveal_item_in_dir: missing path");
    std::error_code error;
    // A relative path is rejected before existence is checked. With the error_code form of exists,
    // a failed check counts as missing.
    if (!std::filesystem::path(*path).is_absolute() || !std::filesystem::exists(*path, error)) {
      return call.reply->reject("opener.reveal_item_in_dir: no such file or folder: " + *path);
    }
    if (auto failure = reveal_in_file_manager(*path)) {
      return call.reply->reject("opener.reveal_item_in_dir: " + *failure);
    }
    return call.reply->resolve("null");
  }
  call.reply->reject("opener." + call.operation + " is not available");
}

}  // namespace platform
