#pragma once

#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <cstddef>
#include <system_error>

#include "channel/pool_timings.hpp"

namespace channel {

struct BoundedOutcome {
  bool timed_out = false;  // the limit passed first and the operation was called off
  std::error_code error;
  std::size_t bytes = 0;
};

// Runs `start(token)`, an operation completing with (error_code, size_t), against `limit`.
// An operation that completed although the limit passed too keeps its result: its bytes are real.
template <class Start>
asio::awaitable<BoundedOutcome> bounded(asio::steady_timer& timer, Clock::duration limit, Start start) {
  timer.expires_after(limit);
  auto [order, error, bytes, timer_error] =
      co_await asio::experimental::make_parallel_group(std::move(start), [&timer](auto token) {
        return timer.async_wait(token);
      }).async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  (void)order;
  (void)timer_error;
  if (error == asio::error::operation_aborted) co_return BoundedOutcome{true, {}, bytes};
  co_return BoundedOutcome{false, error, bytes};
}

// The same for an operation completing with (error_code) alone: a connect, a wait for readiness.
template <class Start>
asio::awaitable<BoundedOutcome> bounded_wait(asio::steady_timer& timer, Clock::duration limit, Start start) {
  timer.expires_after(limit);
  auto [order, error, timer_error] =
      co_await asio::experimental::make_parallel_group(std::move(start), [&timer](auto token) {
        return timer.async_wait(token);
      }).async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  (void)order;
  (void)timer_error;
  if (error == asio::error::operation_aborted) co_return BoundedOutcome{true, {}, 0};
  co_return BoundedOutcome{false, error, 0};
}

}  // namespace channel
