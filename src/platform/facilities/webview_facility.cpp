/*
 * Creates a window from the page's options. The options are parsed first, refused if a window
 * already has that label, then made, and the page is answered with JSON null.
 */
#include "platform/facilities/webview_facility.hpp"

#include "platform/application.hpp"
#include "platform/window_options.hpp"

namespace platform {

void WebviewFacility::call(Application& app, FacilityCall call) {
  if (call.operation != "create_webview_window") {
    return call.reply->reject("webview." + call.operation + " is not available");
  }
  // Absent options pass a JSON null to the parser.
  const auto options = call.args.contains("options") ? call.args["options"] : nlohmann::ordered_json();
  auto config = parse_window_options(options);
  if (!config) return call.reply->reject(config.error());
  if (app.window(config.value().label)) {
    return call.reply->reject("a window with the label \"" + config.value().label + "\" already exists");
  }
  app.create_window(config.value());
  call.reply->resolve("null");
}

}  // namespace platform
