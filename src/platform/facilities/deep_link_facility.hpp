#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// The application's URL schemes: registration as the desktop's handler, the links of the first
// launch, and the URL event ("deep-link://new-url", a list of links) when a later launch brings links.
class DeepLinkFacility final : public Facility {
 public:
  explicit DeepLinkFacility(Application& app);
  std::string name() const override { return "deep-link"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"get_current", "register"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
