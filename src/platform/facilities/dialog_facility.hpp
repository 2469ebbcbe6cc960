#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// Native dialogs, modal to the calling window: the file and folder picker (open) and the
// ask / confirm / message boxes. Each answers when the person closes it.
class DialogFacility final : public Facility {
 public:
  std::string name() const override { return "dialog"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"ask", "confirm", "message", "open"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
