#pragma once

#include "platform/facility.hpp"

namespace platform {

// Text files and folders, only at the paths the permission set allows.
class FsFacility final : public Facility {
 public:
  std::string name() const override { return "fs"; }
  void call(Application& app, FacilityCall call) override;
  std::optional<std::string> target(Application& app, const std::string& operation,
                                    const nlohmann::ordered_json& args) const override;
};

}  // namespace platform
