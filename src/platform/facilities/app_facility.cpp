/*
 * Answers app.name, app.identifier and app.version from the application context, each dumped as a
 * JSON string, and rejects any other operation.
 */
#include "platform/facilities/app_facility.hpp"

#include "platform/application.hpp"

namespace platform {

void AppFacility::call(Application& app, FacilityCall call) {
  const auto& context = app.context();
  const auto& version = context.version;
  if (call.operation == "name") return call.reply->resolve(nlohmann::ordered_json(context.product_name).dump());
  if (call.operation == "identifier") return call.reply->resolve(nlohmann::ordered_json(context.identifier).dump());
  if (call.operation == "version") {
    // For example, major 1, minor 4 and patch 0 give "1.4.0", which is then JSON-quoted.
    const auto text =
        std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
    return call.reply->resolve(nlohmann::ordered_json(text).dump());
  }
  call.reply->reject("app." + call.operation + " is not available");
}

}  // namespace platform
