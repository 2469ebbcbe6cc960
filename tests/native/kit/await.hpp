#pragma once

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>

#include "support/runtime.hpp"

namespace testkit {

// Runs `work` on the runtime and waits for its result, at most `limit`, or throws.
template <class T>
T run(support::Runtime& runtime, asio::awaitable<T> work, std::chrono::seconds limit = std::chrono::seconds(30)) {
  // Results have no empty state, which co_spawn's future wants: carry them in an optional.
  auto carried = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
    co_return co_await std::move(inner);
  };
  auto pending = asio::co_spawn(runtime.executor(), carried(std::move(work)), asio::use_future);
  if (pending.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no answer in time");
  return *pending.get();
}

inline void run(support::Runtime& runtime, asio::awaitable<void> work,
                std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto done = asio::co_spawn(runtime.executor(), std::move(work), asio::use_future);
  if (done.wait_for(limit) != std::future_status::ready) throw std::runtime_error("no answer in time");
  done.get();
}

}  // namespace testkit
