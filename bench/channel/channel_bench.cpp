// Times the exchange against a plain blocking socket client on the same loopback servers, which
// answer every request line with one JSON value and a line feed and keep the connection open, as
// the order server does. The plain client knows each reply's length and reads exactly that much.
// Results go to standard error; the exchange's diagnostic lines to standard output.
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/read.hpp>
#include <asio/use_future.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "channel/tcp_manager.hpp"
#include "support/runtime.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using asio::ip::tcp;
using channel_test::Behaviour;
using channel_test::Step;
using channel_test::TestServer;

struct NullApp : support::AppHandle {
  bool emit(const std::string&, const nlohmann::ordered_json&) override { return true; }
  support::AppWindow* window(const std::string&) override { return nullptr; }
};

constexpr const char* request_line = "{\"command\":\"PING\"}\n";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class F>
double time_ms(F work) {
  const auto begin = Clock::now();
  work();
  return ms(Clock::now() - begin);
}

// A JSON value of exactly `size` bytes, as the server writes it: with its line feed.
std::string reply_of_size(std::size_t size) { return "{\"data\":\"" + std::string(size - 11, 'x') + "\"}\n"; }

TestServer answering(const std::string& reply) { return TestServer(Behaviour{{Step::send(reply)}}); }

// The channel: exchanges through one manager, so they share its pool as the application's do.
class Ours {
 public:
  Ours(support::Runtime& runtime, std::uint16_t port) : runtime_(runtime), port_(port) {}

  std::future<std::optional<channel::ApiResponse>> start() {
    channel::TcpConfig config;
    config.host = "127.0.0.1";
    config.port = port_;
    config.request_data = request_line;
    auto wrapped = [](channel::TcpManager& m,
                      channel::TcpConfig c) -> asio::awaitable<std::optional<channel::ApiResponse>> {
      co_return co_await m.tcp_request(std::move(c));
    };
    return asio::co_spawn(runtime_.executor(), wrapped(manager_, std::move(config)), asio::use_future);
  }

  static std::size_t length_of(std::future<std::optional<channel::ApiResponse>>& pending) {
    auto response = pending.get();
    if (!response || !response->success) throw std::runtime_error("exchange failed");
    return response->data->at("response_length").get<std::size_t>();
  }

  std::size_t once() {
    auto pending = start();
    return length_of(pending);
  }

  // `count` exchanges started at once; waits for all.
  void at_once(int count) {
    std::vector<std::future<std::optional<channel::ApiResponse>>> pending;
    for (int i = 0; i < count; ++i) pending.push_back(start());
    for (auto& p : pending) length_of(p);
  }

 private:
  support::Runtime& runtime_;
  std::uint16_t port_;
  NullApp app_;
  channel::TcpManager manager_{app_};
};

// The plain client: one blocking socket, the line written, exactly the reply's bytes read.
class Plain {
 public:
  Plain(asio::io_context& io, std::uint16_t port, std::size_t reply_size) : socket_(io), reply_(reply_size) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    socket_.set_option(tcp::no_delay(true));
  }

  std::size_t once() {
    asio::write(socket_, asio::buffer(std::string_view(request_line)));
    return asio::read(socket_, asio::buffer(reply_));
  }

  // The same, and the reply handed over as a string of its own, as the channel hands it.
  std::size_t once_as_new_string() {
    const std::size_t got = once();
    const std::string reply(reply_.data(), got);
    return reply.size();
  }

 private:
  tcp::socket socket_;
  std::vector<char> reply_;
};

void one_exchange(support::Runtime& runtime, asio::io_context& io) {
  const std::string small = reply_of_size(26);
  TestServer server = answering(small);
  std::vector<double> ours_pooled, plain_kept, ours_fresh, plain_fresh;
  Ours pooled(runtime, server.port());
  Plain kept(io, server.port(), small.size());
  pooled.once();
  for (int i = 0; i < 300; ++i) {
    ours_pooled.push_back(time_ms([&] { pooled.once(); }));
    plain_kept.push_back(time_ms([&] { kept.once(); }));
    ours_fresh.push_back(time_ms([&] { Ours(runtime, server.port()).once(); }));
    plain_fresh.push_back(time_ms([&] { Plain(io, server.port(), small.size()).once(); }));
  }
  const double op = median(ours_pooled), pk = median(plain_kept), of = median(ours_fresh), pf = median(plain_fresh);
  std::fprintf(stderr,
               "one exchange, 26 B JSON reply (median of 300; goal: within 1 ms of the plain client)\n"
               "  pooled connection:  channel %.3f ms, plain %.3f ms, difference %+.3f ms, ratio %.2f\n"
               "  new connection:     channel %.3f ms, plain %.3f ms, difference %+.3f ms, ratio %.2f\n",
               op, pk, op - pk, op / pk, of, pf, of - pf, of / pf);
}

// N exchanges started at once to one address run one after another on its pooled connection;
// the plain client makes the same N exchanges one after another on its one connection.
void concurrent_exchanges(support::Runtime& runtime, asio::io_context& io) {
  const std::string small = reply_of_size(26);
  TestServer server = answering(small);
  Ours ours(runtime, server.port());
  Plain plain(io, server.port(), small.size());
  ours.once();
  auto best = [](auto work) {
    double fastest = 1e300;
    for (int round = 0; round < 5; ++round) fastest = std::min(fastest, time_ms(work));
    return fastest;
  };
  const double ours_one = best([&] { ours.at_once(1); });
  const double plain_one = best([&] { plain.once(); });
  std::fprintf(stderr,
               "concurrent exchanges to one address (best of 5): one exchange: channel %.3f ms, plain %.3f ms\n",
               ours_one, plain_one);
  for (int count : {50, 200, 1000}) {
    const double ours_all = best([&] { ours.at_once(count); });
    const double plain_all = best([&] {
      for (int i = 0; i < count; ++i) plain.once();
    });
    const double ours_extra = (ours_all - ours_one) / (count - 1), plain_extra = (plain_all - plain_one) / (count - 1);
    std::fprintf(stderr,
                 "  %4d at once: channel %8.2f ms, %.3f ms per extra exchange; plain %8.2f ms, %.3f ms per extra; "
                 "ratio %.2f\n",
                 count, ours_all, ours_extra, plain_all, plain_extra, ours_extra / plain_extra);
  }
}

void throughput(support::Runtime& runtime, asio::io_context& io, unsigned warm_up_exchanges) {
  std::fprintf(stderr,
               "reply throughput, pooled connection (best of 5 after warming up; goal: at least half the plain "
               "client's);\n"
               "  plain: into one buffer it keeps; plain+copy: each reply also copied into a new string\n");
  for (std::size_t size : {std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{10} << 20}) {
    const std::string reply = reply_of_size(size);
    TestServer server = answering(reply);
    Ours ours(runtime, server.port());
    Plain plain(io, server.port(), reply.size());
    double ours_best = 0, plain_best = 0, copy_best = 0;
    auto rate = [](std::size_t bytes, double t) { return bytes / t / 1048.576; };
    // Unmeasured exchanges first, so the rounds see each client's steady state. Memory a thread's
    // allocator hands out for the first time costs a page fault per 4 KiB when written (tens of
    // milliseconds for 10 MiB on some machines), and the channel's exchanges run on every worker
    // thread in turn, each with an allocator of its own: without these, its rounds would time
    // those faults, while the plain client, on one thread, meets them only once.
    for (unsigned i = 0; i < warm_up_exchanges; ++i) ours.once();
    plain.once();
    plain.once_as_new_string();
    for (int round = 0; round < 5; ++round) {
      std::size_t got = 0;
      double t = time_ms([&] { got = ours.once(); });
      // More when the line feed of the previous reply came late and leads this one.
      if (got < size) throw std::runtime_error("reply cut");
      ours_best = std::max(ours_best, rate(got, t));
      t = time_ms([&] { got = plain.once(); });
      plain_best = std::max(plain_best, rate(got, t));
      t = time_ms([&] { got = plain.once_as_new_string(); });
      copy_best = std::max(copy_best, rate(got, t));
    }
    std::fprintf(stderr,
                 "  %6zu KiB: channel %7.1f MiB/s; plain %7.1f MiB/s, ratio %.2f; plain+copy %7.1f MiB/s, ratio %.2f\n",
                 size >> 10, ours_best, plain_best, ours_best / plain_best, copy_best, ours_best / copy_best);
  }
}

}  // namespace

int main() {
  support::Runtime runtime;
  asio::io_context io;
  one_exchange(runtime, io);
  concurrent_exchanges(runtime, io);
  // Twice the worker threads, so that each of them has most likely served a reply of each size.
  throughput(runtime, io, 2 * std::max(2u, std::thread::hardware_concurrency()));
  return 0;
}
