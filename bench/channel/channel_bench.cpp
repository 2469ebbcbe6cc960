// Times the exchange against a plain blocking socket client on the same loopback servers.
// Results go to standard error; the exchange's diagnostic lines to standard output.
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/connect.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "channel/tcp_manager.hpp"
#include "support/runtime.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using channel_test::Behaviour;
using channel_test::Step;
using channel_test::TestServer;

struct NullApp : support::AppHandle {
  bool emit(const std::string&, const nlohmann::ordered_json&) override { return true; }
};

constexpr std::size_t stream_cap = 10 * 1024 * 1024 + 4096;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

channel::TcpConfig config_for(std::uint16_t port) {
  channel::TcpConfig config;
  config.host = "127.0.0.1";
  config.port = port;
  config.request_data = "abc";
  return config;
}

std::future<std::optional<channel::ApiResponse>> start(support::Runtime& runtime, channel::TcpManager& manager,
                                                       std::uint16_t port) {
  auto wrapped = [](channel::TcpManager& m,
                    channel::TcpConfig c) -> asio::awaitable<std::optional<channel::ApiResponse>> {
    co_return co_await m.tcp_request(std::move(c));
  };
  return asio::co_spawn(runtime.executor(), wrapped(manager, config_for(port)), asio::use_future);
}

std::size_t exchange_once(support::Runtime& runtime, std::uint16_t port) {
  NullApp app;
  channel::TcpManager manager(app);  // a pool of its own: every run connects, as the raw client does
  auto response = start(runtime, manager, port).get();
  if (!response || !response->success) throw std::runtime_error("exchange failed");
  return response->data->at("response_length").get<std::size_t>();
}

// Connect, send the line, read until the server closes or `limit` bytes came.
std::size_t raw_once(asio::io_context& io, std::uint16_t port, std::size_t limit) {
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  socket.set_option(asio::ip::tcp::no_delay(true));
  asio::write(socket, asio::buffer(std::string("abc\n")));
  std::vector<char> buffer(4096);
  std::size_t total = 0;
  std::error_code error;
  while (total < limit) {
    std::size_t n = socket.read_some(asio::buffer(buffer), error);
    if (error) break;
    total += n;
  }
  return total;
}

template <class F>
double time_ms(F work) {
  const auto begin = Clock::now();
  work();
  return ms(Clock::now() - begin);
}

// The exchange's two fixed 50 ms pauses (after the write, after a short read) as the runtime's
// timers really take them here.
double two_pauses(support::Runtime& runtime) {
  auto pauses = []() -> asio::awaitable<void> {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (int i = 0; i < 2; ++i) {
      timer.expires_after(50ms);
      co_await timer.async_wait(asio::use_awaitable);
    }
  };
  return time_ms([&] { asio::co_spawn(runtime.executor(), pauses(), asio::use_future).get(); });
}

}  // namespace

int main() {
  support::Runtime runtime;
  asio::io_context io;
  const Behaviour hundred_then_close{{Step::send(std::string(100, 'h')), Step::close()}};

  // 1. One exchange, 100 bytes, the server closes.
  TestServer small(hundred_then_close);
  std::vector<double> ours, raw, pauses;
  for (int i = 0; i < 20; ++i) {
    ours.push_back(time_ms([&] { exchange_once(runtime, small.port()); }));
    raw.push_back(time_ms([&] { raw_once(io, small.port(), SIZE_MAX); }));
    pauses.push_back(two_pauses(runtime));
  }
  const double one = median(ours);
  std::fprintf(stderr,
               "one exchange, 100 B then close: %.2f ms; raw client %.3f ms; the two fixed 50 ms pauses %.2f ms; "
               "beyond raw and pauses: %+.3f ms (goal: within 1 ms)\n",
               one, median(raw), median(pauses), one - median(pauses) - median(raw));

  // 2. 200 exchanges at once, one server each.
  std::vector<std::unique_ptr<TestServer>> servers;
  for (int i = 0; i < 200; ++i) servers.push_back(std::make_unique<TestServer>(hundred_then_close));
  std::vector<double> rounds;
  for (int round = 0; round < 3; ++round) {
    NullApp app;
    channel::TcpManager manager(app);
    rounds.push_back(time_ms([&] {
      std::vector<std::future<std::optional<channel::ApiResponse>>> pending;
      for (auto& server : servers) pending.push_back(start(runtime, manager, server->port()));
      for (auto& p : pending) {
        auto response = p.get();
        if (!response || !response->success) throw std::runtime_error("exchange failed");
      }
    }));
  }
  const double all = *std::min_element(rounds.begin(), rounds.end());
  std::fprintf(stderr,
               "200 exchanges at once to 200 servers: %.1f ms; one exchange %.1f ms; ratio %.2fx (goal: under 2x)\n",
               all, one, all / one);
  servers.clear();

  // 3. A reply streamed without pause, to the size cap.
  TestServer stream({{Step::stream()}});
  double best_ours = 0, best_raw = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t got = 0;
    double t = time_ms([&] { got = exchange_once(runtime, stream.port()); });
    best_ours = std::max(best_ours, got / t / 1048.576);
    std::size_t raw_got = 0;
    t = time_ms([&] { raw_got = raw_once(io, stream.port(), stream_cap); });
    best_raw = std::max(best_raw, raw_got / t / 1048.576);
  }
  std::fprintf(stderr, "10 MiB streamed reply: exchange %.1f MiB/s; raw client %.1f MiB/s; ratio %.3f\n", best_ours,
               best_raw, best_ours / best_raw);
  return 0;
}
