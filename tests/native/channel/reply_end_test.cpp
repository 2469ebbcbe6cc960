/*
 * Drives real exchanges against scripted TestServers to check where a reply ends and when its
 * connection may be pooled and used again. The table test runs one first exchange per case and
 * checks its reply or exact failure JSON. It then checks whether the connection is listed, and
 * sends a second request whose accept count shows which connection carried it. Further tests send
 * 200 overlapping requests to one address, and connect to a listener that never completes the
 * handshake.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <asio/ip/tcp.hpp>
#include <string>
#include <thread>
#include <vector>

#include "channel/tcp_manager.hpp"
#include "harness.hpp"
#include "test_server.hpp"

namespace {

using namespace channel_test;
using channel::ApiResponse;

// Reads data.response as a string; at throws if the member is missing.
std::string reply_of(const ApiResponse& response) { return response.data->at("response").get<std::string>(); }

// Strips leading JSON white space. For text that is all white space, find_first_not_of returns
// npos and erase clears the whole string.
std::string without_leading_space(std::string text) { return text.erase(0, text.find_first_not_of(" \t\r\n")); }

// How a reply ends decides whether its connection may carry the next request: only a JSON value
// that completed, followed by nothing but white space, leaves it fit.
TEST(ReplyEnd, a_reply_ends_when_its_json_value_is_complete_and_only_a_clean_end_keeps_the_connection) {
  // The eight bytes of {"pad":", 4,086 pads and two closing bytes make exactly 4,096 bytes, so the
  // echoed line feed arrives after them.
  const std::string four_kib = "{\"pad\":\"" + std::string(4096 - 10, 'p') + "\"}";
  struct Case {
    const char* name;
    Behaviour first;  // the first connection's; a later one echoes
    std::string request;
    std::uint64_t read_timeout;
    std::optional<std::string> reply;  // empty: the exchange fails with `failure`
    std::string failure;
    bool pooled;  // the connection stays listed after the exchange
    bool reused;  // the next exchange to the address runs on it
  };
  // Bytes after the value in the same piece keep the connection out of the pool altogether. Bytes
  // arriving in a later piece let it be pooled, yet the next exchange still does not run on it. A
  // reply that is not JSON is returned whole, but its connection is never pooled.
  const Case cases[] = {
      {"two pieces 300 ms apart",
       {{Step::echo_head(), Step::pause(300ms), Step::echo_tail()}},
       R"({"n":1})",
       10,
       R"({"n":1})",
       "",
       true,
       true},
      {"exactly 4,096 bytes, the line feed after", {{Step::echo()}}, four_kib, 10, four_kib, "", true, true},
      {"white space before the value, in a piece of its own",
       {{Step::send(" \n"), Step::pause(200ms), Step::echo()}},
       "[1]",
       10,
       " \n[1]",
       "",
       true,
       true},
      {"white space after the value, in a later piece",
       {{Step::echo(), Step::pause(200ms), Step::send(" \r\n\t")}},
       R"({"n":1})",
       10,
       R"({"n":1})",
       "",
       true,
       true},
      {"other bytes after the value, in the same piece",
       {{Step::send("{\"n\":1}{\"n\":2}\n")}},
       R"({"n":1})",
       10,
       R"({"n":1})",
       "",
       false,
       false},
      {"other bytes after the value, in a later piece",
       {{Step::echo(), Step::pause(200ms), Step::send("late")}},
       R"({"n":1})",
       10,
       R"({"n":1})",
       "",
       true,
       false},
      {"not JSON: ends by silence", {{Step::send("hello")}}, R"({"n":1})", 10, "hello", "", false, false},
      {"the peer closes in the middle",
       {{Step::send("{\"data\":"), Step::close()}},
       R"({"n":1})",
       10,
       std::nullopt,
       "响应未完成，连接已关闭",
       false,
       false},
      {"over the size limit",
       {{Step::send("["), Step::stream()}},
       R"({"n":1})",
       10,
       std::nullopt,
       "响应超过10MB上限",
       false,
       false},
      {"a trickle past the read limit",
       {{Step::send("{"), Step::pause(400ms), Step::send(" "), Step::pause(400ms), Step::send(" "), Step::pause(400ms),
         Step::send(" ")}},
       R"({"n":1})",
       1,
       std::nullopt,
       "读取响应超时",
       false,
       false},
  };
  FakeApp app;
  support::Runtime runtime(4);
  for (const auto& c : cases) {
    TestServer server(std::vector<Behaviour>{c.first, {{Step::echo()}}}, "127.0.0.1");
    channel::TcpManager manager(app);
    auto first = run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), c.request, c.read_timeout)));
    if (c.reply) {
      ASSERT_TRUE(first.success) << c.name << ": " << first.error_message.value_or("");
      EXPECT_EQ(reply_of(first), *c.reply) << c.name;
    } else {
      // A failed exchange writes only success and error_message.
      EXPECT_EQ(first.to_json().dump(), R"({"success":false,"error_message":")" + c.failure + "\"}") << c.name;
      // A failed exchange leaves no connection counted as active.
      EXPECT_TRUE(manager.active_connection_ids().empty()) << c.name;
    }
    EXPECT_EQ(run(runtime, manager.pool().keys()).size(), c.pooled ? 1u : 0u) << c.name;

    std::this_thread::sleep_for(400ms);  // past every late piece
    auto second = run(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), R"({"n":2})")));
    ASSERT_TRUE(second.success) << c.name << ": " << second.error_message.value_or("");
    // A reused connection may still hold white space sent after the first value, which then leads
    // the second reply.
    EXPECT_EQ(without_leading_space(reply_of(second)), R"({"n":2})") << c.name;
    // One accept means the second exchange ran on the first connection.
    EXPECT_EQ(server.accepted(), c.reused ? 1u : 2u) << c.name;
    // A failed first exchange has no connection id to compare.
    if (first.success) {
      EXPECT_EQ(second.connection_id == first.connection_id, c.reused) << c.name;
    }
  }
}

TEST(ReplyEnd, concurrent_exchanges_to_one_address_each_get_their_own_whole_reply) {
  FakeApp app;
  support::Runtime runtime(4);
  // Every connection echoes the head, waits a random pause, then echoes the tail, so 200
  // overlapping exchanges interleave their pieces. Each reply must still match its own tag.
  TestServer server({{Step::echo_head(), Step::random_pause(300ms), Step::echo_tail()}});
  channel::TcpManager manager(app);
  std::vector<Pending<ApiResponse>> pending;
  for (int tag = 0; tag < 200; ++tag) {
    const std::string request = R"({"tag":)" + std::to_string(tag) + R"(,"text":"order )" + std::to_string(tag) + "\"}";
    pending.push_back(start(runtime, manager.tcp_request(config_for("127.0.0.1", server.port(), request))));
  }
  for (int tag = 0; tag < 200; ++tag) {
    // The bound is long because 200 exchanges share one address and may run one after another.
    auto response = finish(pending[tag], 120s);
    ASSERT_TRUE(response.success) << tag << ": " << response.error_message.value_or("");
    EXPECT_EQ(reply_of(response),
              R"({"tag":)" + std::to_string(tag) + R"(,"text":"order )" + std::to_string(tag) + "\"}");
  }
}

TEST(ReplyEnd, a_connect_to_an_address_that_never_answers_gives_up_at_the_bound) {
  // A listener whose accept queue is full drops every further handshake unanswered.
  asio::io_context io;
  asio::ip::tcp::acceptor full(io);
  full.open(asio::ip::tcp::v4());
  full.bind({asio::ip::make_address("127.0.0.1"), 0});
  full.listen(0);
  // queued is connected and stays open for the whole test, so the accept queue stays full.
  asio::ip::tcp::socket queued(io);
  queued.connect(full.local_endpoint());
  FakeApp app;
  support::Runtime runtime(2);
  channel::TcpManager manager(app);
  auto response = run(runtime, manager.tcp_request(config_for("127.0.0.1", full.local_endpoint().port(), "{}")));
  // The connect gives up with a failure, and nothing is pooled for the address.
  EXPECT_EQ(response.to_json().dump(), R"({"success":false,"error_message":"TCP连接超时"})");
  EXPECT_TRUE(run(runtime, manager.pool().keys()).empty());
}

}  // namespace
