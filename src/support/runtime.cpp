/*
 * Every worker runs one io_context held open by a work guard; the destructor drops the guard,
 * stops the context and joins every worker.
 */
#include "support/runtime.hpp"

#include <algorithm>

namespace support {

Runtime::Runtime(unsigned threads) : work_(asio::make_work_guard(io_)) {
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  workers_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  for (auto& worker : workers_) worker.join();
}

}  // namespace support
