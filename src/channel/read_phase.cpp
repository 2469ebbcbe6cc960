#include "channel/read_phase.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "channel/bounded_io.hpp"
#include "channel/json_value_tracker.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

using namespace std::chrono_literals;
using Shape = JsonValueTracker::Shape;

constexpr std::size_t READ_BUFFER_SIZE = 4096;
constexpr std::size_t LARGE_READ = 64 * 1024;
// The silence that ends a reply which is not JSON: the pause and the probe of the old rule.
constexpr auto SILENCE = 150ms;
constexpr std::size_t MAX_RESPONSE_SIZE = 10 * 1024 * 1024;

// The first read is small, as most replies are; later ones are large, a system call per 4,096
// bytes being most of the cost of a large reply. Near the cap reads are 4,096 bytes again, so a
// reply over it stops where it always has: after the first read past it, at most 4,096 beyond.
std::size_t next_read_size(std::size_t held) {
  if (held == 0) return READ_BUFFER_SIZE;
  if (held + LARGE_READ <= MAX_RESPONSE_SIZE) return LARGE_READ;
  return std::max(READ_BUFFER_SIZE, MAX_RESPONSE_SIZE - held);
}

// The reply's bytes, read straight into the text that is handed on.
class ReplyBytes {
 public:
  explicit ReplyBytes(std::size_t expected) : expected_(expected) {}

  // Room for the next read. A reply that outgrows its first read gets room for as much as the
  // previous reply at once, and for the read that finds its end.
  char* room(std::size_t want) {
    if (held_ > 0 && held_ + want > bytes_.capacity())
      bytes_.reserve(std::max({expected_ + LARGE_READ, 2 * bytes_.capacity(), held_ + want}));
    bytes_.resize(held_ + want);
    return bytes_.data() + held_;
  }
  void add(std::size_t got) { held_ += got; }
  void keep(std::size_t count) { held_ = count; }
  std::size_t size() const { return held_; }
  std::string count() const { return std::to_string(held_); }

  // A reply far smaller than the room it was given is copied out, not to hold that room.
  std::string take() {
    bytes_.resize(held_);
    if (bytes_.capacity() / 4 > held_) return std::string(bytes_);
    return std::move(bytes_);
  }

 private:
  std::size_t expected_;
  std::string bytes_;
  std::size_t held_ = 0;
};

ReadOutcome failed(std::string text) { return ReadOutcome{std::move(text), {}, false}; }
ReadOutcome delivered(ReplyBytes& reply, bool reusable) { return ReadOutcome{std::nullopt, reply.take(), reusable}; }

// L is over. A JSON value still open, or nothing at all, is a failure; the old rule's partial
// success stays for other replies.
ReadOutcome limit_passed(const JsonValueTracker& tracker, ReplyBytes& reply) {
  if (tracker.shape() != Shape::Other) return failed("读取响应超时");
  support::log_line("⚠️ 单次读取超时，但已有 " + reply.count() + " 字节数据");
  return delivered(reply, false);
}

}  // namespace

asio::awaitable<ReadOutcome> read_reply(asio::ip::tcp::socket& stream, ReadDeadline& watch, asio::steady_timer& timer,
                                        Clock::duration limit, std::size_t expected) {
  JsonValueTracker tracker;
  ReplyBytes reply(expected);
  const auto start = Clock::now();
  const auto deadline = start + limit;
  // Begun at the first wait that L bounds: a reply already there needs none.
  std::optional<ReadDeadline::Phase> phase;
  for (;;) {
    if (Clock::now() - start > limit) {
      if (tracker.shape() == Shape::Json) co_return failed("读取响应超时");
      support::log_line("⏰ 总读取超时，已接收 " + reply.count() + " 字节");
      co_return delivered(reply, false);
    }
    const std::size_t want = next_read_size(reply.size());
    char* into = reply.room(want);
    std::error_code error;
    std::size_t got = stream.read_some(asio::buffer(into, want), error);

    if (error == asio::error::would_block) {
      const auto left = deadline - Clock::now();
      BoundedOutcome waited;
      if (tracker.shape() == Shape::Other && left > SILENCE) {
        // A wait of its own, short and only for replies that are not JSON.
        waited = co_await bounded(timer, SILENCE,
                                  [&](auto token) { return stream.async_read_some(asio::buffer(into, want), token); });
        if (waited.timed_out) co_return delivered(reply, false);
      } else if (left > Clock::duration::zero()) {
        if (!phase) phase.emplace(watch, stream, deadline);
        waited = co_await phase->read_some(asio::buffer(into, want));
        if (waited.timed_out) co_return limit_passed(tracker, reply);
      } else {
        co_return limit_passed(tracker, reply);
      }
      error = waited.error;
      got = waited.bytes;
    }
    if (error == asio::error::eof) {
      if (tracker.shape() == Shape::Json) co_return failed("响应未完成，连接已关闭");
      support::log_line("✅ 连接正常关闭，接收完成");
      co_return delivered(reply, false);
    }
    if (error) co_return failed("读取响应失败: " + error.message());

    const std::size_t before = reply.size();
    reply.add(got);
    const std::string_view arrived(into, got);
    if (const auto taken = tracker.feed(arrived)) {
      // Bytes after the value belong to no reply; white space is harmless, anything else is not.
      const bool reusable = only_json_space(arrived.substr(*taken));
      reply.keep(before + *taken);
      co_return delivered(reply, reusable);
    }
    if (reply.size() > MAX_RESPONSE_SIZE) {
      if (tracker.shape() == Shape::Json) co_return failed("响应超过10MB上限");
      support::log_line("⚠️ 响应过大（" + reply.count() + " 字节），已截断");
      co_return delivered(reply, false);
    }
  }
}

}  // namespace channel
