#pragma once

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <mutex>

#include "channel/bounded_io.hpp"
#include "channel/pool_timings.hpp"

namespace channel {

// The limit of a connection's read phases, watched by one timer for the life of the connection.
// A timer raced against every wait costs a timer, its cancellation and one more handler on the
// way back for each wait; this one is set only when it sleeps past a phase's limit, and wakes to
// look at the phase under way then. A phase that ended before it woke leaves it nothing to do,
// so it never calls off a wait of a later exchange on the connection.
class ReadDeadline : public std::enable_shared_from_this<ReadDeadline> {
 public:
  static std::shared_ptr<ReadDeadline> make(const asio::any_io_executor& executor);
  ReadDeadline(const ReadDeadline&) = delete;
  ReadDeadline& operator=(const ReadDeadline&) = delete;

  // One read phase, from construction to destruction: waits on `stream` end at `limit`.
  class Phase {
   public:
    Phase(ReadDeadline& watch, asio::ip::tcp::socket& stream, Clock::time_point limit);
    ~Phase();
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

    // Reads what comes next into `into`, waiting for it: bytes, the end, an error, or the limit
    // (timed out, nothing read).
    asio::awaitable<BoundedOutcome> read_some(asio::mutable_buffer into);

   private:
    ReadDeadline& watch_;
    asio::ip::tcp::socket& stream_;
  };

  // The connection is going: the timer stops, and with it the last reference it holds.
  void stop();

 private:
  explicit ReadDeadline(const asio::any_io_executor& executor) : timer_(executor) {}
  void arm(Clock::time_point at);
  void woke(std::uint64_t arming);

  std::mutex mutex_;  // the timer handler runs on any worker thread, beside the phase's coroutine
  asio::steady_timer timer_;
  asio::cancellation_signal cancel_;  // calls off the phase's pending wait
  bool armed_ = false;
  Clock::time_point armed_at_;
  std::uint64_t arming_ = 0;  // a handler of an earlier arming has nothing to say
  bool in_phase_ = false;
  bool passed_ = false;
  Clock::time_point limit_;
};

}  // namespace channel
