#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// The application's name, version and identifier.
class AppFacility final : public Facility {
 public:
  std::string name() const override { return "app"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"identifier", "name", "version"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
