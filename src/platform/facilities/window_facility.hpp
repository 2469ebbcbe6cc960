#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// Window queries and changes by label (the calling window when none is given). Positions and
// sizes cross the bridge in physical pixels.
class WindowFacility final : public Facility {
 public:
  std::string name() const override { return "window"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served();
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
