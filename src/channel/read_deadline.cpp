#include "channel/read_deadline.hpp"

#include <asio/associated_executor.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

namespace channel {

std::shared_ptr<ReadDeadline> ReadDeadline::make(const asio::any_io_executor& executor) {
  return std::shared_ptr<ReadDeadline>(new ReadDeadline(executor));
}

ReadDeadline::Phase::Phase(ReadDeadline& watch, asio::ip::tcp::socket& stream, Clock::time_point limit)
    : watch_(watch), stream_(stream) {
  std::lock_guard lock(watch_.mutex_);
  watch_.in_phase_ = true;
  watch_.passed_ = false;
  watch_.limit_ = limit;
  // Asleep until later than this limit, or not at all: set for it. Otherwise it wakes first and
  // sets itself again for what is left.
  if (!watch_.armed_ || limit < watch_.armed_at_) watch_.arm(limit);
}

ReadDeadline::Phase::~Phase() {
  std::lock_guard lock(watch_.mutex_);
  watch_.in_phase_ = false;
}

asio::awaitable<BoundedOutcome> ReadDeadline::Phase::read_some(asio::mutable_buffer into) {
  auto token = asio::experimental::as_tuple(asio::use_awaitable);
  auto [error, bytes] = co_await asio::async_initiate<decltype(token), void(std::error_code, std::size_t)>(
      [this, into](auto handler) {
        std::lock_guard lock(watch_.mutex_);
        if (watch_.passed_) {
          auto executor = asio::get_associated_executor(handler);
          asio::post(executor, [handler = std::move(handler)]() mutable {
            std::move(handler)(asio::error::make_error_code(asio::error::operation_aborted), 0);
          });
          return;
        }
        // Started under the lock, so the timer calls off this read or finds the limit not passed.
        // A read, not a wait for readiness: each of those re-registers the socket with epoll, and
        // the socket, writable, then wakes the reactor at once for nothing.
        stream_.async_read_some(into, asio::bind_cancellation_slot(watch_.cancel_.slot(), std::move(handler)));
      },
      token);
  if (error == asio::error::operation_aborted) co_return BoundedOutcome{true, {}, 0};
  co_return BoundedOutcome{false, error, bytes};
}

void ReadDeadline::stop() {
  std::lock_guard lock(mutex_);
  ++arming_;
  armed_ = false;
  in_phase_ = false;
  timer_.cancel();
}

void ReadDeadline::arm(Clock::time_point at) {
  armed_ = true;
  armed_at_ = at;
  const std::uint64_t arming = ++arming_;
  // Setting the time calls off a wait of an earlier arming; its handler finds itself outdated.
  timer_.expires_at(at);
  timer_.async_wait([self = shared_from_this(), arming](std::error_code) { self->woke(arming); });
}

void ReadDeadline::woke(std::uint64_t arming) {
  std::lock_guard lock(mutex_);
  if (arming != arming_) return;
  armed_ = false;
  if (!in_phase_) return;
  if (Clock::now() < limit_) {
    arm(limit_);
    return;
  }
  passed_ = true;
  cancel_.emit(asio::cancellation_type::terminal);
}

}  // namespace channel
