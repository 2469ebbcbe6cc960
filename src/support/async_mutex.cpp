#include "support/async_mutex.hpp"

#include <asio/async_result.hpp>
#include <asio/defer.hpp>
#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

namespace support {
namespace {

// Set while a release on this thread runs the next holder in place.
thread_local bool handing_over = false;

}  // namespace

AsyncMutex::Guard& AsyncMutex::Guard::operator=(Guard&& other) noexcept {
  if (this != &other) {
    release();
    mutex_ = std::exchange(other.mutex_, nullptr);
  }
  return *this;
}

void AsyncMutex::Guard::release() {
  if (mutex_ != nullptr) std::exchange(mutex_, nullptr)->unlock();
}

asio::awaitable<AsyncMutex::Guard> AsyncMutex::lock() {
  if (auto guard = try_lock()) co_return std::move(*guard);
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [this](auto handler) {
        std::unique_lock state(state_mutex_);
        if (!locked_) {
          locked_ = true;
          state.unlock();
          asio::post(std::move(handler));
          return;
        }
        // std::function must be copyable; the handler is not.
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        waiters_.emplace_back([shared](bool in_place) {
          if (in_place) {
            asio::dispatch(std::move(*shared));
          } else {
            asio::defer(std::move(*shared));
          }
        });
      },
      asio::use_awaitable);
  co_return Guard(this);
}

std::optional<AsyncMutex::Guard> AsyncMutex::try_lock() {
  std::lock_guard state(state_mutex_);
  if (locked_ || !waiters_.empty()) return std::nullopt;
  locked_ = true;
  return Guard(this);
}

void AsyncMutex::unlock() {
  std::function<void(bool)> next;
  {
    std::lock_guard state(state_mutex_);
    if (waiters_.empty()) {
      locked_ = false;
      return;
    }
    // Ownership passes straight to the first waiter, so nobody can overtake it.
    next = std::move(waiters_.front());
    waiters_.pop_front();
  }
  // The next holder runs at once on this thread, up to its first wait, and the one that let go
  // goes on after it: queued instead, it would wait for the rest of this handler and then, in the
  // runtime's queue, for a thread to be woken for it. A holder that lets go inside such a run
  // queues its own next holder, so a chain of holders never nests on one stack.
  if (handing_over) {
    next(false);
    return;
  }
  handing_over = true;
  struct Done {
    ~Done() { handing_over = false; }
  } done;
  next(true);
}

}  // namespace support
