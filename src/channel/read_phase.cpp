#include "channel/read_phase.hpp"

#include <array>
#include <chrono>

#include "channel/bounded_io.hpp"
#include "support/log.hpp"

namespace channel {
namespace {

using namespace std::chrono_literals;

constexpr auto SETTLE_DELAY = 50ms;
constexpr std::size_t READ_BUFFER_SIZE = 4096;
constexpr auto PROBE_TIMEOUT = 100ms;
constexpr std::size_t MAX_RESPONSE_SIZE = 10 * 1024 * 1024;

std::string count(const std::string& reply) { return std::to_string(reply.size()); }

// Takes what is there at once without waiting, and waits (bounded) only when nothing is. Asking
// the socket first also sees an end of stream that was reported before: a wait would miss it.
asio::awaitable<BoundedOutcome> read_some(asio::ip::tcp::socket& stream, asio::steady_timer& timer,
                                          Clock::duration limit, asio::mutable_buffer into) {
  std::error_code error;
  const std::size_t bytes = stream.read_some(into, error);
  if (error != asio::error::would_block) co_return BoundedOutcome{false, error, bytes};
  co_return co_await bounded(timer, limit, [&](auto token) { return stream.async_read_some(into, token); });
}

}  // namespace

asio::awaitable<ReadOutcome> read_reply(asio::ip::tcp::socket& stream, asio::steady_timer& timer,
                                        Clock::duration limit) {
  ReadOutcome out;
  std::array<char, READ_BUFFER_SIZE> buffer{};
  char probe = 0;
  const auto start = Clock::now();
  for (;;) {
    if (Clock::now() - start > limit) {
      support::log_line("⏰ 总读取超时，已接收 " + count(out.reply) + " 字节");
      out.cut_short = true;
      co_return out;
    }
    auto read = co_await read_some(stream, timer, limit, asio::buffer(buffer));
    if (read.timed_out && out.reply.empty()) {
      co_return ReadOutcome{"读取响应超时", {}, true};
    }
    if (read.timed_out) {
      support::log_line("⚠️ 单次读取超时，但已有 " + count(out.reply) + " 字节数据");
      out.cut_short = true;
      co_return out;
    }
    if (read.error == asio::error::eof) {
      support::log_line("✅ 连接正常关闭，接收完成");
      co_return out;
    }
    if (read.error) co_return ReadOutcome{"读取响应失败: " + read.error.message(), {}, true};
    out.reply.append(buffer.data(), read.bytes);
    if (read.bytes < READ_BUFFER_SIZE) {
      timer.expires_after(SETTLE_DELAY);
      co_await timer.async_wait(asio::use_awaitable);
      // A short read may just be a pause in the middle: one more byte says whether more follows.
      auto more = co_await read_some(stream, timer, PROBE_TIMEOUT, asio::buffer(&probe, 1));
      if (more.timed_out || more.error || more.bytes != 1) co_return out;
      out.reply += probe;
      continue;
    }
    if (out.reply.size() > MAX_RESPONSE_SIZE) {
      support::log_line("⚠️ 响应过大（" + count(out.reply) + " 字节），已截断");
      out.cut_short = true;
      co_return out;
    }
  }
}

}  // namespace channel
