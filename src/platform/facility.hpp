#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/reply.hpp"

namespace platform {

class Application;

// One call of a page to a facility operation, already allowed by the permission set.
struct FacilityCall {
  std::string operation;
  nlohmann::ordered_json args;
  std::string window;
  std::optional<std::string> target;  // what the permission check approved, for scoped operations
  std::shared_ptr<Reply> reply;
};

// A facility of the webview host (window, event, fs...). Calls arrive on the main thread; a facility
// answers through the call's reply, at once or later.
class Facility {
 public:
  virtual ~Facility() = default;
  virtual std::string name() const = 0;
  virtual void call(Application& app, FacilityCall call) = 0;

  // The file or URL a scoped operation acts on, as the permission check must see it.
  virtual std::optional<std::string> target(Application&, const std::string& /*operation*/,
                                            const nlohmann::ordered_json& /*args*/) const {
    return std::nullopt;
  }
};

}  // namespace platform
