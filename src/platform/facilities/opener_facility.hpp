#pragma once

#include <set>
#include <string>

#include "platform/facility.hpp"

namespace platform {

// Opens URLs with the desktop's default handler (the permission set limits which) and shows files
// in the file manager.
class OpenerFacility final : public Facility {
 public:
  std::string name() const override { return "opener"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"open_url", "reveal_item_in_dir"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
  std::optional<std::string> target(Application& app, const std::string& operation,
                                    const nlohmann::ordered_json& args) const override;
};

}  // namespace platform
