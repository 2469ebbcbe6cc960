#include "support/runtime.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <stdexcept>

namespace {

TEST(Runtime, offload_returns_the_value_on_the_callers_executor) {
  support::Runtime runtime(2);
  auto future = asio::co_spawn(
      runtime.executor(),
      []() -> asio::awaitable<bool> {
        auto caller = std::this_thread::get_id();
        int value = co_await support::offload([caller] { return std::this_thread::get_id() == caller ? -1 : 42; });
        auto executor = co_await asio::this_coro::executor;
        co_return value == 42 && executor.target<asio::io_context::executor_type>() != nullptr;
      },
      asio::use_future);
  EXPECT_TRUE(future.get());
}

TEST(Runtime, offload_rethrows_what_the_work_threw) {
  support::Runtime runtime(2);
  auto future = asio::co_spawn(
      runtime.executor(),
      []() -> asio::awaitable<void> { co_await support::offload([] { throw std::runtime_error("boom"); }); },
      asio::use_future);
  EXPECT_THROW(future.get(), std::runtime_error);
}

}  // namespace
