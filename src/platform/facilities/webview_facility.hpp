#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// Creates windows from a page's options. The reply is the page's notice: resolved once the window
// exists, rejected with the reason when it cannot be made (a label already taken, bad options).
class WebviewFacility final : public Facility {
 public:
  std::string name() const override { return "webview"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"create_webview_window"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
