#include "support/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Jobs handed over together all run at once, even more of them than there are threads ready.
TEST(BlockingPool, jobs_handed_over_together_run_together) {
  auto& pool = support::BlockingPool::shared();
  const std::size_t count = pool.threads() + 4;
  std::atomic<std::size_t> running = 0;
  std::vector<std::future<bool>> done;
  for (std::size_t i = 0; i < count; ++i) {
    std::packaged_task<bool()> job([&] {
      ++running;
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (running < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
      return running == count;
    });
    done.push_back(job.get_future());
    pool.run(std::packaged_task<void()>([job = std::move(job)]() mutable { job(); }));
  }
  for (auto& d : done) EXPECT_TRUE(d.get());
}

TEST(BlockingPool, threads_are_kept_for_later_jobs) {
  auto& pool = support::BlockingPool::shared();
  std::packaged_task<void()> warm([] {});
  auto warmed = warm.get_future();
  pool.run(std::move(warm));
  warmed.get();
  const std::size_t before = pool.threads();
  for (int i = 0; i < 100; ++i) {
    std::packaged_task<void()> job([] {});
    auto finished = job.get_future();
    pool.run(std::move(job));
    finished.get();
  }
  EXPECT_EQ(pool.threads(), before);
}

}  // namespace
