/*
 * Keeps a queue of jobs served by detached threads that never exit; run adds a thread whenever
 * queued jobs outnumber idle threads.
 */
#include "support/blocking_pool.hpp"

#include <algorithm>
#include <thread>

namespace support {

BlockingPool& BlockingPool::shared() {
  static BlockingPool* pool = new BlockingPool(std::max(8u, std::thread::hardware_concurrency()));
  return *pool;
}

BlockingPool::BlockingPool(std::size_t ready) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < ready; ++i) add_thread();
}

void BlockingPool::run(std::packaged_task<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  // With 8 threads all busy, idle is 0, so one queued job makes a ninth thread.
  if (idle_ < jobs_.size()) add_thread();
  wake_.notify_one();
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::add_thread() {
  ++threads_;
  // Counted idle at once, so the next run call does not add another thread for the same job.
  ++idle_;
  std::thread([this] { serve(); }).detach();
}

void BlockingPool::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return !jobs_.empty(); });
    std::packaged_task<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    --idle_;
    lock.unlock();
    job();  // a packaged task keeps what the job throws for its future
    lock.lock();
    ++idle_;
  }
}

}  // namespace support
