#pragma once

#include "platform/facility.hpp"

namespace platform {

// The application's URL schemes: registration as the desktop's handler, the links of the first
// launch, and the URL event ("deep-link://new-url", a list of links) when a later launch brings links.
class DeepLinkFacility final : public Facility {
 public:
  explicit DeepLinkFacility(Application& app);
  std::string name() const override { return "deep-link"; }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
