/*
 * Sets the finished flag under the mutex and wakes every waiter blocked on that flag.
 */
#include "downloads/transfer_run.hpp"

namespace downloads {

void TransferRun::finish() {
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finished_changed_.notify_all();
}

void TransferRun::wait_finished() const {
  std::unique_lock lock(mutex_);
  finished_changed_.wait(lock, [this] { return finished_; });
}

}  // namespace downloads
