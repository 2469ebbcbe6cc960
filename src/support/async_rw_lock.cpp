/*
 * Implements the arrival-order read-write lock. acquire takes a fast path when nobody waits and
 * the side asked for can enter; otherwise it queues a waiter whose resume posts the suspended
 * coroutine. Each Guard calls leave on release, which updates the counts and admits waiters from
 * the front of the queue.
 */
#include "support/async_rw_lock.hpp"

#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <vector>

namespace support {

AsyncRwLock::Guard& AsyncRwLock::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    lock_ = std::exchange(other.lock_, nullptr);
    writer_ = other.writer_;
  }
  return *this;
}

void AsyncRwLock::Guard::release() {
  if (lock_ != nullptr) std::exchange(lock_, nullptr)->leave(writer_);
}

asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::read() { return acquire(false); }

asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::write() { return acquire(true); }

// A writer needs no writer and no readers; a reader needs only that no writer holds the lock.
bool AsyncRwLock::can_enter(bool writer) const { return writer ? !writer_ && readers_ == 0 : !writer_; }

void AsyncRwLock::enter(bool writer) {
  if (writer) {
    writer_ = true;
  } else {
    ++readers_;
  }
}

asio::awaitable<AsyncRwLock::Guard> AsyncRwLock::acquire(bool writer) {
  {
    std::lock_guard state(state_mutex_);
    // A non-empty queue sends even an admissible reader to wait, so it cannot overtake a queued
    // writer.
    if (waiters_.empty() && can_enter(writer)) {
      enter(writer);
      co_return Guard(this, writer);
    }
  }
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this, writer](auto handler) {
        std::unique_lock state(state_mutex_);
        // Checked again under the mutex, since a holder may have left after the first check.
        if (waiters_.empty() && can_enter(writer)) {
          enter(writer);
          state.unlock();
          asio::post(std::move(handler));
          return;
        }
        // std::function must be copyable; the handler is not.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        waiters_.push_back({writer, [shared] { asio::post(std::move(*shared)); }});
      },
      asio::use_awaitable);
  co_return Guard(this, writer);
}

void AsyncRwLock::leave(bool writer) {
  std::vector<std::function<void()>> admitted;
  {
    std::lock_guard state(state_mutex_);
    if (writer) {
      writer_ = false;
    } else {
      --readers_;
    }
    // Admit from the front only: the first writer admits alone, a run of readers admits together.
    while (!waiters_.empty() && can_enter(waiters_.front().writer)) {
      enter(waiters_.front().writer);
      admitted.push_back(std::move(waiters_.front().resume));
      waiters_.pop_front();
    }
  }
  // Called outside the state mutex; each resume only posts its coroutine.
  for (auto& resume : admitted) resume();
}

}  // namespace support
