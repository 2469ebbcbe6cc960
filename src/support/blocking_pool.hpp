#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>

namespace support {

// Threads for blocking work (file system, transfers, decoding), made once and reused, so work handed
// over together starts together instead of each piece waiting for a thread to be made. A job never
// waits behind another: when every thread is busy the pool makes one more, and keeps it.
class BlockingPool {
 public:
  // The pool of the process, with as many threads ready as the hardware runs at once (at least 8).
  // It is never destroyed: its threads may still be running jobs when the process ends.
  static BlockingPool& shared();

  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  void run(std::packaged_task<void()> job);

  std::size_t threads() const;

 private:
  explicit BlockingPool(std::size_t ready);
  void add_thread();  // with the lock held
  void serve();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;
};

}  // namespace support
