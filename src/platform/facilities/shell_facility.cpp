/*
 * Answers shell.open. The page's path argument must be a string that passes shell_open_allowed,
 * and it is then handed to the desktop's default handler. Any other operation or target is
 * rejected at once.
 */
#include "platform/facilities/shell_facility.hpp"

#include <regex>

#include "platform/application.hpp"
#include "platform/desktop_launch.hpp"

namespace platform {

bool shell_open_allowed(const std::string& target) {
  static const std::regex allowed(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(target, allowed);
}

void ShellFacility::call(Application&, FacilityCall call) {
  if (call.operation != "open") return call.reply->reject("shell." + call.operation + " is not available");
  if (!call.args.contains("path") || !call.args["path"].is_string()) {
    return call.reply->reject("shell.open: missing path");
  }
  const std::string target = call.args["path"].get<std::string>();
  if (!shell_open_allowed(target)) return call.reply->reject("shell.open not allowed on this target");
  open_with_default_handler(target, answer_when_launched(call.reply, "shell.open"));
}

}  // namespace platform
