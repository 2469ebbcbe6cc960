/*
 * Handles event calls from pages. listen hands out increasing ids from an atomic counter and tells
 * the calling window which event its page listens for. unlisten only acknowledges, emit broadcasts
 * to the application, and emit_to sends to one labelled window.
 */
#include "platform/facilities/event_facility.hpp"

#include "platform/application.hpp"

namespace platform {

void EventFacility::call(Application& app, FacilityCall call) {
  const auto& args = call.args;
  if (!args.contains("event") || !args["event"].is_string()) {
    call.reply->reject("event." + call.operation + ": missing event name");
    return;
  }
  const std::string event = args["event"].get<std::string>();
  // A missing payload is sent as JSON null.
  const auto payload = args.contains("payload") ? args["payload"] : nlohmann::ordered_json();
  if (call.operation == "listen") {
    // Ids start at 1 and are never reused. If the label names no window, the id is still answered
    // but no window is told.
    call.reply->resolve(std::to_string(next_listener_++));
    if (Window* window = app.window(call.window)) window->page_listens(event);
  } else if (call.operation == "unlisten") {
    call.reply->resolve("null");
  } else if (call.operation == "emit") {
    app.emit(event, payload);
    call.reply->resolve("null");
  } else if (call.operation == "emit_to") {
    const auto& target = args.contains("target") ? args["target"] : nlohmann::ordered_json();
    // target may be a bare label or an object with a string label, so {"label": "main"} gives
    // "main"; anything else gives an empty label, which is rejected.
    const auto label = target.is_string() ? target.get<std::string>()
                       : target.is_object() && target.contains("label") && target["label"].is_string()
                           ? target["label"].get<std::string>()
                           : std::string();
    if (label.empty()) {
      call.reply->reject("event.emit_to: missing target window");
      return;
    }
    app.emit_to(label, event, payload);
    call.reply->resolve("null");
  } else {
    call.reply->reject("event." + call.operation + " is not available");
  }
}

}  // namespace platform
