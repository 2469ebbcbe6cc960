#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "support/app_window.hpp"

namespace support {

// What the subsystems behind the bridge see of the application: events to every page, and the few
// window operations the window commands need, with nothing of the toolkit behind them.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends an application event to every window. False when it could not be handed over.
  virtual bool emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;

  // The window of that label, or none. Main thread only.
  virtual AppWindow* window(const std::string& label) = 0;
};

}  // namespace support
