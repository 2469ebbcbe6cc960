#pragma once

#include <chrono>
#include <functional>

namespace channel {

using Clock = std::chrono::steady_clock;

// Bounds the write of one request, and each of the look-up and the connect before it.
inline constexpr Clock::duration SEND_TIMEOUT = std::chrono::seconds(5);

// The pool's sense of time. Fixed in the application; tests move the clock instead of waiting.
struct PoolTimings {
  Clock::duration idle_timeout = std::chrono::seconds(30);
  Clock::duration cleanup_interval = std::chrono::seconds(60);
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

}  // namespace channel
