#pragma once

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

#include "platform/main_thread.hpp"

namespace shell {

// Runs `work` on the main thread, where windows live, and resumes the awaiting task on its own
// executor with what `work` returned. The worker thread is never blocked meanwhile.
template <class T, class Work>
asio::awaitable<T> on_main_thread(Work work) {
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(T)>(
      [](auto handler, Work work) {
        auto resume = std::make_shared<decltype(handler)>(std::move(handler));
        auto executor = asio::get_associated_executor(*resume);
        platform::run_on_main([resume, executor, work = std::move(work)]() mutable {
          asio::post(executor, [resume, result = work()]() mutable { std::move (*resume)(std::move(result)); });
        });
      },
      asio::use_awaitable, std::move(work));
}

}  // namespace shell
