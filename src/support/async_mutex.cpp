#include "support/async_mutex.hpp"

#include <asio/async_result.hpp>
#include <asio/defer.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

namespace support {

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
        // std::function must be copyable; the handler is not. Deferred, not posted: the next holder
        // goes on in the thread that let go, once that thread's handler returns, instead of
        // waking another thread for it (which, with a long queue, costs more than the hold itself).
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        waiters_.emplace_back([shared] { asio::defer(std::move(*shared)); });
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
  std::function<void()> next;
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
  next();
}

}  // namespace support
