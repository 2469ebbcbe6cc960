#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// The application-data and download folders, and the pure path helpers.
class PathFacility final : public Facility {
 public:
  std::string name() const override { return "path"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"basename", "dirname",   "extname", "is_absolute",
                                                  "join",     "normalize", "resolve", "resolve_directory"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

}  // namespace platform
