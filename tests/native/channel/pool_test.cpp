/*
 * Tests the pool behind TcpManager: reuse within the idle limit, replacement of stale or busy
 * connections, eviction when an address is full, turn-taking on one connection, and the cleanup
 * sweep. The Pool fixture hands its manager the FakeClock's timings, a 30 s idle limit and a 60 s
 * sweep interval. Because of this, clock.advance ages pooled connections without real waiting.
 * Pool keys are host:port strings, read back on the runtime through manager.pool().keys().
 */
#include <gtest/gtest.h>

#include <set>

#include "channel/tcp_manager.hpp"
#include "harness.hpp"
#include "test_server.hpp"

namespace {

using namespace channel_test;
using channel::ApiResponse;

// echo answers with the request. slow_echo first waits 1 s of real time, which keeps its exchange
// in progress while a test makes other requests.
const Behaviour echo{{Step::echo()}};
const Behaviour slow_echo{{Step::pause(1000ms), Step::echo()}};

class Pool : public ::testing::Test {
 protected:
  // The default text is a complete JSON value, so the reply ends as soon as the echoed value
  // completes and the connection stays fit for reuse.
  ApiResponse request(const TestServer& server, std::string text = R"({"command":"PING"})") {
    return run(runtime, manager.tcp_request(config_for(server.host(), server.port(), std::move(text))));
  }
  Pending<ApiResponse> start_request(const TestServer& server, std::string text = R"({"command":"PING"})") {
    return start(runtime, manager.tcp_request(config_for(server.host(), server.port(), std::move(text))));
  }
  std::set<std::string> keys() {
    auto listed = run(runtime, manager.pool().keys());
    return {listed.begin(), listed.end()};
  }
  static std::string key(const TestServer& server) { return server.host() + ":" + std::to_string(server.port()); }

  // Members are destroyed in reverse order, so manager goes before the app and runtime it was
  // built with. It must stay declared after app and clock, because its initializer reads both.
  support::Runtime runtime{4};
  FakeApp app;
  FakeClock clock;
  channel::TcpManager manager{app, clock.timings()};
};

// The second exchange at 10 s reuses the connection. The later 30 s advance, plus real elapsed
// time, puts the connection past the limit, so it is replaced while the key set still holds one
// entry.
TEST_F(Pool, reuses_a_connection_idle_under_thirty_seconds_and_replaces_it_after) {
  TestServer server(echo);
  auto first = request(server);
  clock.advance(10s);
  auto second = request(server);
  EXPECT_EQ(second.connection_id, first.connection_id);
  EXPECT_EQ(server.accepted(), 1u);

  clock.advance(30s);  // counted from the start of the second exchange
  auto third = request(server);
  EXPECT_NE(third.connection_id, first.connection_id);
  EXPECT_EQ(server.accepted(), 2u);
  EXPECT_EQ(keys(), std::set<std::string>{key(server)});
}

// Requests go to a, b and c at fake times 0, 1 and 2 s, and to a again at 3 s. When d arrives at 4
// s, b is the longest idle of the three listed entries and is dropped.
TEST_F(Pool, a_full_address_loses_its_longest_idle_connection) {
  TestServer a(echo), b(echo), c(echo), d(echo);
  for (auto* server : {&a, &b, &c}) {
    ASSERT_TRUE(request(*server).success);
    clock.advance(1s);
  }
  ASSERT_TRUE(request(a).success);  // a is now the most recent
  ASSERT_TRUE(request(d).success);
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(c), key(d)}));
}

TEST_F(Pool, a_retired_connection_leaves_at_once_so_no_healthy_one_is_evicted_for_it) {
  // c's replies end by silence, and a connection whose reply ended so is retired.
  TestServer a(echo), b(echo), c({{Step::send("not json")}}), d(echo);
  for (auto* server : {&a, &b, &c}) {
    ASSERT_TRUE(request(*server).success);
    clock.advance(1s);
  }
  // c's connection was never kept, so only two entries are listed and d fits without evicting
  // anything.
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(b)}));
  ASSERT_TRUE(request(d).success);
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(b), key(d)}));
}

// a is used at 0 s and c at 1 s, then b starts at 2 s and stays busy for its 1 s pause. d's
// arrival evicts b even though b is the newest, and b's reply still comes back whole.
TEST_F(Pool, a_connection_in_an_exchange_is_evicted_first_and_its_exchange_completes) {
  TestServer a(echo), b(slow_echo), c(echo), d(echo);
  ASSERT_TRUE(request(a).success);
  clock.advance(1s);
  ASSERT_TRUE(request(c).success);
  clock.advance(1s);
  auto busy = start_request(b, "[\"busy\"]");
  // Waits until the server holds b's request, so b's connection is pooled and in its exchange
  // before d is requested.
  ASSERT_TRUE(eventually([&] { return b.requests().size() == 1; }));
  ASSERT_TRUE(request(d).success);
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(c), key(d)}));
  auto finished = finish(busy);
  ASSERT_TRUE(finished.success);
  EXPECT_EQ(finished.data->at("response"), "[\"busy\"]");
}

TEST_F(Pool, a_stale_connection_is_replaced_under_its_own_key) {
  TestServer a(echo), b(echo), c(echo);
  std::optional<std::string> old_a;
  for (auto* server : {&a, &b, &c}) {
    auto response = request(*server);
    if (server == &a) old_a = response.connection_id;
    clock.advance(1s);
  }
  // After 30 s more a is stale, and its new connection takes a's own key instead of pushing out b
  // or c.
  clock.advance(30s);
  auto renewed = request(a);
  EXPECT_NE(renewed.connection_id, old_a);
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(b), key(c)}));
}

// With b busy and a made stale by the 30 s advance, the request to a leaves only a and c listed.
// b's own exchange still succeeds.
TEST_F(Pool, a_stale_connection_beside_a_busy_one_leaves_two_entries) {
  TestServer a(echo), b(slow_echo), c(echo);
  ASSERT_TRUE(request(a).success);
  clock.advance(1s);
  ASSERT_TRUE(request(c).success);
  auto busy = start_request(b);
  ASSERT_TRUE(eventually([&] { return b.requests().size() == 1; }));
  clock.advance(30s);
  ASSERT_TRUE(request(a).success);
  EXPECT_EQ(keys(), (std::set<std::string>{key(a), key(c)}));
  EXPECT_TRUE(finish(busy).success);
}

TEST_F(Pool, addresses_of_other_ips_are_never_evicted) {
  TestServer a(echo), b(echo), c(echo), d(echo);
  TestServer two(echo, "127.0.0.2"), three(echo, "127.0.0.3");
  for (auto* server : {&two, &three, &a, &b, &c, &d}) {
    ASSERT_TRUE(request(*server).success);
    clock.advance(1s);
  }
  EXPECT_EQ(keys(), (std::set<std::string>{key(two), key(three), key(b), key(c), key(d)}));
}

// The first request opens the pooled connection. The two started together then use it one after
// the other, each getting its own echo, with a single accept in all.
TEST_F(Pool, two_calls_at_once_take_turns_on_one_connection) {
  TestServer server({{Step::pause(300ms), Step::echo()}});
  ASSERT_TRUE(request(server, "[\"open\"]").success);
  auto one = start_request(server, "[\"one\"]");
  auto two = start_request(server, "[\"two\"]");
  auto first = finish(one), second = finish(two);
  EXPECT_EQ(first.data->at("response"), "[\"one\"]");
  EXPECT_EQ(second.data->at("response"), "[\"two\"]");
  EXPECT_EQ(first.connection_id, second.connection_id);
  EXPECT_EQ(server.accepted(), 1u);
}

TEST_F(Pool, the_sweep_drops_only_unlocked_entries_idle_over_thirty_seconds) {
  TestServer old_one(echo), recent(echo), busy_server({{Step::pause(1500ms), Step::echo()}});
  ASSERT_TRUE(request(old_one).success);
  clock.advance(20s);
  ASSERT_TRUE(request(recent).success);
  auto busy = start_request(busy_server);
  ASSERT_TRUE(eventually([&] { return busy_server.requests().size() == 1; }));
  // busy_server's exchange holds its entry for 1.5 s of real time, so that entry is locked during
  // this sweep.
  clock.advance(10s);  // old_one: just over 30 s idle; recent: 10 s
  run(runtime, manager.pool().cleanup());
  EXPECT_EQ(keys(), (std::set<std::string>{key(recent), key(busy_server)}));
  clock.advance(60s);  // every one is old now, but busy_server is in an exchange
  run(runtime, manager.pool().cleanup());
  // 60 s later recent is over the limit too and goes; only the locked entry survives.
  EXPECT_EQ(keys(), std::set<std::string>{key(busy_server)});
  ASSERT_TRUE(finish(busy).success);
  // Once its exchange has ended, the entry is no longer locked and is old on the fake clock, so
  // this sweep removes it.
  run(runtime, manager.pool().cleanup());
  EXPECT_TRUE(keys().empty());
}

TEST_F(Pool, the_cleanup_task_sweeps_at_once_and_then_every_interval) {
  TestServer server(echo);
  ASSERT_TRUE(request(server).success);
  clock.advance(31s);
  manager.start_cleanup_task(runtime.executor());  // interval 60 s: only the first tick can do it
  EXPECT_TRUE(eventually([&] { return keys().empty(); }));

  // The copied timings share the FakeClock's offset, so advancing clock also ages frequent's
  // connections; only the interval shrinks to 100 ms.
  auto timings = clock.timings();
  timings.cleanup_interval = 100ms;
  channel::TcpManager frequent(app, timings);
  frequent.start_cleanup_task(runtime.executor());
  ASSERT_TRUE(run(runtime, frequent.tcp_request(config_for(server.host(), server.port(), "abc"))).success);
  clock.advance(31s);
  // The 31 s advance comes after frequent's first sweep, so only a later periodic sweep can empty
  // this pool.
  EXPECT_TRUE(eventually([&] { return run(runtime, frequent.pool().keys()).empty(); }));
}

}  // namespace
