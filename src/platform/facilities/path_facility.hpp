#pragma once

#include "platform/facility.hpp"

namespace platform {

// The application-data and download folders, and the pure path helpers.
class PathFacility final : public Facility {
 public:
  std::string name() const override { return "path"; }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
