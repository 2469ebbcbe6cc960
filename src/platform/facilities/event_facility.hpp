#pragma once

#include <set>
#include <string>

#include <atomic>

#include "platform/facility.hpp"

namespace platform {

// listen, unlisten, emit, emit_to. Delivery is to every window; pages filter by event name.
class EventFacility final : public Facility {
 public:
  std::string name() const override { return "event"; }
  // Every operation call() answers: the permission set allows exactly these.
  static const std::set<std::string>& served() {
    static const std::set<std::string> operations{"emit", "emit_to", "listen", "unlisten"};
    return operations;
  }
  void call(Application& app, FacilityCall call) override;

 private:
  std::atomic<long long> next_listener_{1};
};

}  // namespace platform
