#pragma once

#include <asio/awaitable.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace support {

// A read-write lock for coroutines that serves waiters strictly in arrival order: a waiting writer
// holds back every reader that comes after it. Waiters suspend; no thread blocks.
class AsyncRwLock {
 public:
  // Holds one side of the lock until destroyed.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)), writer_(other.writer_) {}
    Guard& operator=(Guard&& other) noexcept;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

   private:
    friend class AsyncRwLock;
    Guard(AsyncRwLock* lock, bool writer) : lock_(lock), writer_(writer) {}
    void release();
    AsyncRwLock* lock_;
    bool writer_;
  };

  AsyncRwLock() = default;
  AsyncRwLock(const AsyncRwLock&) = delete;
  AsyncRwLock& operator=(const AsyncRwLock&) = delete;

  asio::awaitable<Guard> read();
  asio::awaitable<Guard> write();

 private:
  struct Waiter {
    bool writer;
    std::function<void()> resume;
  };

  asio::awaitable<Guard> acquire(bool writer);
  bool can_enter(bool writer) const;
  void enter(bool writer);
  void leave(bool writer);

  std::mutex state_mutex_;
  std::size_t readers_ = 0;
  bool writer_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace support
