#pragma once

#include "platform/facility.hpp"

namespace platform {

// The application's name, version and identifier.
class AppFacility final : public Facility {
 public:
  std::string name() const override { return "app"; }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
