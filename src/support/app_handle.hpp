#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace support {

// What the subsystems behind the bridge see of the application: they know nothing of windows.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Sends an application event to every window. False when it could not be handed over.
  virtual bool emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;
};

}  // namespace support
