#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// Text files and folders, only at the paths the permission set allows.
class FsFacility final : public Facility {
 public:
  std::string name() const override { return "fs"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"exists", "mkdir", "read_text_file", "set_aside", "write_text_file"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
  std::optional<std::string> target(Application& app, const std::string& operation,
                                    const nlohmann::ordered_json& args) const override;
};

}  // namespace platform
