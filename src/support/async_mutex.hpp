#pragma once

#include <asio/awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace support {

// A mutex for coroutines: a waiter suspends instead of blocking its thread, and waiters are served
// in the order they arrived. Safe to use from any thread of the runtime.
class AsyncMutex {
 public:
  // Holds the mutex until destroyed. Destroyed on a thread of the runtime, it may run the next
  // holder there, up to its first wait, before it returns: never let go under a blocking lock.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* mutex) : mutex_(mutex) {}
    void release();
    AsyncMutex* mutex_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // Waits until the mutex is ours; the waiting coroutine resumes on its own executor.
  asio::awaitable<Guard> lock();

  // Takes the mutex only when nobody holds it or waits for it at this instant.
  std::optional<Guard> try_lock();

 private:
  void unlock();

  std::mutex state_mutex_;
  bool locked_ = false;
  std::deque<std::function<void(bool in_place)>> waiters_;
};

}  // namespace support
