#include "channel/read_phase.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "channel/bounded_io.hpp"
#include "channel/json_value_tracker.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

using namespace std::chrono_literals;
using Shape = JsonValueTracker::Shape;

constexpr std::size_t READ_BUFFER_SIZE = 4096;
// The silence that ends a reply which is not JSON: the pause and the probe of the old rule.
constexpr auto SILENCE = 150ms;
constexpr std::size_t MAX_RESPONSE_SIZE = 10 * 1024 * 1024;

std::string count(const std::string& reply) { return std::to_string(reply.size()); }

ReadOutcome failed(std::string text) { return ReadOutcome{std::move(text), {}, false}; }
ReadOutcome delivered(const std::string& reply, bool reusable) { return ReadOutcome{std::nullopt, reply, reusable}; }

// False when `limit` passed before the socket had something to read (bytes, an end, an error).
asio::awaitable<bool> wait_readable(asio::ip::tcp::socket& stream, asio::steady_timer& timer, Clock::duration limit) {
  if (limit <= Clock::duration::zero()) co_return false;
  auto waited = co_await bounded_wait(
      timer, limit, [&](auto token) { return stream.async_wait(asio::ip::tcp::socket::wait_read, token); });
  co_return !waited.timed_out;
}

// L is over. A JSON value still open, or nothing at all, is a failure; the old rule's partial
// success stays for other replies.
ReadOutcome limit_passed(const JsonValueTracker& tracker, const std::string& reply) {
  if (tracker.shape() != Shape::Other) return failed("读取响应超时");
  support::log_line("⚠️ 单次读取超时，但已有 " + count(reply) + " 字节数据");
  return delivered(reply, false);
}

}  // namespace

asio::awaitable<ReadOutcome> read_reply(asio::ip::tcp::socket& stream, asio::steady_timer& timer, Clock::duration limit,
                                        std::string& reply) {
  JsonValueTracker tracker;
  reply.clear();
  const auto start = Clock::now();
  const auto deadline = start + limit;
  for (;;) {
    if (Clock::now() - start > limit) {
      if (tracker.shape() == Shape::Json) co_return failed("读取响应超时");
      support::log_line("⏰ 总读取超时，已接收 " + count(reply) + " 字节");
      co_return delivered(reply, false);
    }
    const std::size_t before = reply.size();
    reply.resize(before + READ_BUFFER_SIZE);
    std::error_code error;
    const std::size_t got = stream.read_some(asio::buffer(reply.data() + before, READ_BUFFER_SIZE), error);
    reply.resize(before + got);

    if (error == asio::error::would_block) {
      const auto left = deadline - Clock::now();
      const bool by_silence = tracker.shape() == Shape::Other && left > SILENCE;
      if (co_await wait_readable(stream, timer, by_silence ? SILENCE : left)) continue;
      if (by_silence) co_return delivered(reply, false);
      co_return limit_passed(tracker, reply);
    }
    if (error == asio::error::eof) {
      if (tracker.shape() == Shape::Json) co_return failed("响应未完成，连接已关闭");
      support::log_line("✅ 连接正常关闭，接收完成");
      co_return delivered(reply, false);
    }
    if (error) co_return failed("读取响应失败: " + error.message());

    const std::string_view arrived(reply.data() + before, got);
    if (const auto taken = tracker.feed(arrived)) {
      // Bytes after the value belong to no reply; white space is harmless, anything else is not.
      const bool reusable = only_json_space(arrived.substr(*taken));
      reply.resize(before + *taken);
      co_return delivered(reply, reusable);
    }
    if (reply.size() > MAX_RESPONSE_SIZE) {
      if (tracker.shape() == Shape::Json) co_return failed("响应超过10MB上限");
      support::log_line("⚠️ 响应过大（" + count(reply) + " 字节），已截断");
      co_return delivered(reply, false);
    }
  }
}

}  // namespace channel
