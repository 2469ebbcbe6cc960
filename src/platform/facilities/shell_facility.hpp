#pragma once

#include <set>
#include <string>

#include <string>

#include "platform/facility.hpp"

namespace platform {

// shell.open: a web, mail or telephone address in the desktop's default handler. Nothing else is
// opened, so a page can never make the desktop start a program or open a local file.
class ShellFacility final : public Facility {
 public:
  std::string name() const override { return "shell"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"open"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;
};

// mailto: or tel: followed by a word character, or http(s):// followed by one, then anything.
bool shell_open_allowed(const std::string& target);

}  // namespace platform
