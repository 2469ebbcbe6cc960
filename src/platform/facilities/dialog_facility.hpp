#pragma once

#include "platform/facility.hpp"

namespace platform {

// Native dialogs, modal to the calling window: the file and folder picker (open) and the
// ask / confirm / message boxes. Each answers when the person closes it.
class DialogFacility final : public Facility {
 public:
  std::string name() const override { return "dialog"; }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
