#include <gtest/gtest.h>

#include <asio/detached.hpp>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "kit/await.hpp"
#include "kit/eventually.hpp"
#include "support/async_mutex.hpp"
#include "support/async_rw_lock.hpp"

namespace {

using namespace std::chrono_literals;
using testkit::eventually;
using testkit::run;

// Records who entered, in order, from any worker thread.
struct Journal {
  void add(std::string who) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(who));
  }
  std::vector<std::string> list() {
    std::lock_guard lock(mutex);
    return entries;
  }
  std::size_t size() { return list().size(); }
  std::mutex mutex;
  std::vector<std::string> entries;
};

TEST(AsyncMutex, serves_waiters_in_arrival_order_and_try_lock_never_overtakes) {
  support::Runtime runtime(4);
  support::AsyncMutex mutex;
  Journal journal;
  auto first = mutex.try_lock();
  ASSERT_TRUE(first);
  EXPECT_FALSE(mutex.try_lock());
  for (std::string who : {"a", "b", "c"}) {
    asio::co_spawn(
        runtime.executor(),
        [&, who]() -> asio::awaitable<void> {
          auto held = co_await mutex.lock();
          journal.add(who);
        },
        asio::detached);
    // Each waiter is queued before the next one starts.
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(journal.size(), 0u);
  first.reset();
  ASSERT_TRUE(eventually([&] { return journal.size() == 3; }));
  EXPECT_EQ(journal.list(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(mutex.try_lock());
}

// A released lock runs its next holder on the releasing thread. Holders that let go at once would
// each run the next one deeper on that thread's stack, a whole queue of them deep: the queue must
// get through, in order. One worker thread, so the holders queue in the order they start.
TEST(AsyncMutex, a_long_queue_of_holders_that_let_go_at_once_gets_through_in_order) {
  support::Runtime runtime(1);
  support::AsyncMutex mutex;
  constexpr int count = 100000;
  std::vector<int> order;  // written by holders only
  std::atomic<int> served = 0;
  auto first = mutex.try_lock();
  for (int i = 0; i < count; ++i) {
    asio::co_spawn(
        runtime.executor(),
        [&, i]() -> asio::awaitable<void> {
          auto held = co_await mutex.lock();
          order.push_back(i);
          ++served;
        },
        asio::detached);
  }
  run(runtime, []() -> asio::awaitable<void> { co_return; }());  // every holder is queued by now
  run(runtime, [&]() -> asio::awaitable<void> {
    first.reset();
    co_return;
  }());
  ASSERT_TRUE(eventually([&] { return served == count; }, 10s));
  std::vector<int> expected(count);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
}

TEST(AsyncRwLock, readers_share_and_a_waiting_writer_holds_back_later_readers) {
  support::Runtime runtime(4);
  support::AsyncRwLock lock;
  Journal journal;
  std::promise<void> release_first;
  auto released = release_first.get_future().share();
  asio::co_spawn(
      runtime.executor(),
      [&]() -> asio::awaitable<void> {
        auto held = co_await lock.read();
        journal.add("r1");
        co_await support::offload([released] { released.wait(); });
      },
      asio::detached);
  ASSERT_TRUE(eventually([&] { return journal.size() == 1; }));
  // A second reader joins at once while no writer waits.
  run(runtime, [&]() -> asio::awaitable<void> {
    auto held = co_await lock.read();
    journal.add("r2");
  }());
  auto spawn = [&](std::string who, bool writer) {
    asio::co_spawn(
        runtime.executor(),
        [&, who, writer]() -> asio::awaitable<void> {
          if (writer) {
            auto held = co_await lock.write();
            journal.add(who);
          } else {
            auto held = co_await lock.read();
            journal.add(who);
          }
        },
        asio::detached);
    std::this_thread::sleep_for(20ms);
  };
  spawn("w1", true);
  spawn("r3", false);
  spawn("w2", true);
  spawn("r4", false);
  spawn("r5", false);
  EXPECT_EQ(journal.list(), (std::vector<std::string>{"r1", "r2"}));
  release_first.set_value();
  ASSERT_TRUE(eventually([&] { return journal.size() == 7; }));
  auto order = journal.list();
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
            (std::vector<std::string>{"r1", "r2", "w1", "r3", "w2"}));
}

}  // namespace
