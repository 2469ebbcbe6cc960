#pragma once

#include <chrono>
#include <thread>

namespace testkit {

// Polls `done` for up to `limit`; whether it came true.
template <class F>
bool eventually(F done, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testkit
