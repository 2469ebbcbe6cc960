/*
 * Declares the Runtime, which owns an io_context and its worker threads, and offload, which moves
 * a blocking call onto BlockingPool::shared() and resumes the caller on its own executor. offload
 * wraps the call in a packaged_task, catches any exception into an exception_ptr, and posts the
 * handler back to the executor captured at the start. The coroutine therefore always continues on
 * the executor it awaited from, never on the pool thread.
 */
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <exception>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "support/blocking_pool.hpp"

namespace support {

// The asynchronous runtime: one io_context run by a small pool of worker threads.
class Runtime {
 public:
  // 0 threads: the hardware's concurrency, at least 2.
  explicit Runtime(unsigned threads = 0);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context::executor_type executor() { return io_.get_executor(); }
  asio::io_context& context() { return io_; }

 private:
  asio::io_context io_;
  // Declared after io_, so it is built from an io_context that already exists; it keeps run() from
  // returning while no work is queued.
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::vector<std::thread> workers_;
};

// Runs blocking work on a thread of the blocking pool and resumes the awaiting coroutine on its executor,
// so no worker thread ever blocks. Exceptions thrown by `work` are rethrown to the awaiter.
template <class F>
asio::awaitable<std::invoke_result_t<F&>> offload(F work) {
  using R = std::invoke_result_t<F&>;
  // Taken before the handoff so the completion is posted to the coroutine's own executor, not run
  // on the pool thread.
  auto executor = co_await asio::this_coro::executor;
  if constexpr (std::is_void_v<R>) {
    co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        [executor](auto handler, F work) {
          BlockingPool::shared().run(std::packaged_task<void()>([executor, handler = std::move(handler),
                                                                 work = std::move(work)]() mutable {
            std::exception_ptr failure;
            try {
              work();
            } catch (...) {
              failure = std::current_exception();
            }
            asio::post(executor, [handler = std::move(handler), failure]() mutable { std::move(handler)(failure); });
          }));
        },
        asio::use_awaitable, std::move(work));
  } else {
    auto result =
        co_await asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, std::optional<R>)>(
            [executor](auto handler, F work) {
              BlockingPool::shared().run(std::packaged_task<void()>(
                  [executor, handler = std::move(handler), work = std::move(work)]() mutable {
                    std::exception_ptr failure;
                    // An optional lets R lack a default constructor; it stays empty when work
                    // throws.
                    std::optional<R> value;
                    try {
                      value.emplace(work());
                    } catch (...) {
                      failure = std::current_exception();
                    }
                    asio::post(executor, [handler = std::move(handler), failure, value = std::move(value)]() mutable {
                      std::move(handler)(failure, std::move(value));
                    });
                  }));
            },
            asio::use_awaitable, std::move(work));
    // Reached only when failure was null: use_awaitable rethrows a non-null exception_ptr at the
    // co_await, so result holds a value here.
    co_return std::move(*result);
  }
}

}  // namespace support
