/*
 * Runs real exchanges through TcpManager against a scripted TestServer and checks that a second
 * request to an address gets its own reply. The first test cuts the first exchange short in
 * several ways and expects the second request to travel on a new connection. accepted() reaching 2
 * shows the first connection was not reused. The second test has the server close or reset each
 * connection after a good answer, and expects the pooled connection to be replaced under the same
 * key before the next request is written.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "channel/tcp_manager.hpp"
#include "harness.hpp"
#include "test_server.hpp"

namespace {

using namespace channel_test;

// A reply must only ever answer its own request, however the previous exchange on the address ended.
TEST(NoReplyForAnotherRequest, an_exchange_cut_short_leaves_its_connection_out_of_reuse) {
  // The read_timeout goes only into the first request's config. A value of 1 is outlasted by the
  // 1500 ms pauses in the scripts below.
  struct Case {
    const char* name;
    Behaviour first;  // the first connection's; every later one echoes
    std::string first_request;
    std::uint64_t read_timeout;
    const char* first_error;  // null: the first exchange succeeds
  };
  // The send time-out case writes a 64 MiB request, 64 << 20 bytes of x.
  const Case cases[] = {
      {"late answer after the read time-out",
       {{Step::pause(1500ms), Step::send("late\n")}},
       "first",
       1,
       "读取响应超时"},
      {"rest after a full buffer and a pause",
       {{Step::send(std::string(4096, 'k')), Step::pause(1500ms), Step::send("rest\n")}},
       "first",
       1,
       nullptr},
      {"answer after a read limit of 0", {{Step::echo()}}, "first", 0, nullptr},
      {"bytes beyond the size cap", {{Step::stream()}}, "first", 10, nullptr},
      {"a failed read", {{Step::reset()}}, "first", 10, "读取响应失败: Connection reset by peer"},
      {"a send time-out", {{}, false}, std::string(64 << 20, 'x'), 10, "发送数据超时"},
  };
  // One runtime serves every case, but each case builds its own server and manager, so no pooled
  // connection carries over from one case to the next.
  FakeApp app;
  support::Runtime runtime(4);
  for (const auto& c : cases) {
    TestServer server(std::vector<Behaviour>{c.first, {{Step::echo()}}}, "127.0.0.1");
    channel::TcpManager manager(app);
    auto first =
        run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), c.first_request, c.read_timeout)));
    if (c.first_error) {
      EXPECT_EQ(first.error_message, c.first_error) << c.name;
    } else {
      EXPECT_TRUE(first.success) << c.name;
    }
    auto second = run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), "second")));
    ASSERT_TRUE(second.success) << c.name << ": " << second.error_message.value_or("");
    const std::string reply = second.data->at("response");
    // substr keeps the failure message short if a stale reply, such as the 4,096 bytes of k, comes
    // back instead of the echo.
    EXPECT_TRUE(reply == "second\n") << c.name << ", got: " << reply.substr(0, 40);
    EXPECT_NE(second.connection_id, first.connection_id) << c.name;
    // Two accepts: one for the exchange that was cut short, one for the fresh connection the
    // second request needed.
    EXPECT_EQ(server.accepted(), 2u) << c.name;
  }
}

// A healthy server that ends each connection after its answer: the next exchange within 30 s must
// not take the end of that stream for an empty answer of its own.
TEST(NoReplyForAnotherRequest, a_pooled_connection_whose_peer_has_gone_is_replaced_before_sending) {
  const std::string answer = "{\"data\":{\"success\":true}}";
  struct Case {
    const char* name;
    Behaviour each;  // every connection's
  };
  const Case cases[] = {
      {"closed after its answer", {{Step::send(answer), Step::close()}}},
      {"reset a while after its answer", {{Step::send(answer), Step::pause(300ms), Step::reset()}}},
  };
  FakeApp app;
  support::Runtime runtime(4);
  for (const auto& c : cases) {
    TestServer server(c.each);
    channel::TcpManager manager(app);
    auto first = run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), "first")));
    ASSERT_TRUE(first.success) << c.name << ": " << first.error_message.value_or("");
    EXPECT_EQ(first.data->at("response"), answer) << c.name;
    std::this_thread::sleep_for(600ms);  // past the reset
    auto second = run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), "second")));
    ASSERT_TRUE(second.success) << c.name << ": " << second.error_message.value_or("");
    EXPECT_EQ(second.data->at("response"), answer) << c.name;
    EXPECT_NE(second.connection_id, first.connection_id) << c.name;
    EXPECT_EQ(server.accepted(), 2u) << c.name;
    // Each request reaches the server once, with a line feed appended to the text given to
    // config_for.
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"first\n", "second\n"})) << c.name;
    auto keys = run(runtime, manager.pool().keys());
    // The replacement connection is pooled under the same host:port key, so the address keeps a
    // single entry.
    EXPECT_EQ(keys, std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())}) << c.name;
  }
}

}  // namespace
