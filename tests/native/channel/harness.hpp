#pragma once

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "channel/pool_timings.hpp"
#include "channel/tcp_config.hpp"
#include "kit/await.hpp"
#include "kit/eventually.hpp"
#include "kit/fake_app.hpp"
#include "support/runtime.hpp"

namespace channel_test {

using namespace std::chrono_literals;

using testkit::eventually;
using testkit::FakeApp;
using testkit::run;

// The real clock plus an offset the test moves forward.
class FakeClock {
 public:
  channel::PoolTimings timings() const {
    return {std::chrono::seconds(30), std::chrono::seconds(60),
            [offset = offset_] { return channel::Clock::now() + std::chrono::nanoseconds(offset->load()); }};
  }
  void advance(channel::Clock::duration by) {
    *offset_ += std::chrono::duration_cast<std::chrono::nanoseconds>(by).count();
  }

 private:
  std::shared_ptr<std::atomic<long long>> offset_ = std::make_shared<std::atomic<long long>>(0);
};

// A result still to come from the runtime (optional: the future needs a default value).
template <class T>
using Pending = std::future<std::optional<T>>;

// Starts `work` on the runtime.
template <class T>
Pending<T> start(support::Runtime& runtime, asio::awaitable<T> work) {
  auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
    co_return co_await std::move(inner);
  };
  return asio::co_spawn(runtime.executor(), wrapped(std::move(work)), asio::use_future);
}

// The result, within a bounded time or the test fails.
template <class T>
T finish(Pending<T>& pending, std::chrono::seconds limit = 30s) {
  if (pending.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no answer in time");
  return *pending.get();
}

inline channel::TcpConfig config_for(const std::string& host, std::uint16_t port, std::string request,
                                     std::optional<std::uint64_t> read_timeout = std::nullopt) {
  channel::TcpConfig config;
  config.host = host;
  config.port = port;
  config.request_data = std::move(request);
  config.read_timeout = read_timeout;
  return config;
}

}  // namespace channel_test
