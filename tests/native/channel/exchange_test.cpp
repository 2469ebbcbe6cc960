/*
 * Runs channel::TcpManager::tcp_request against TestServer peers scripted with send, pause, close,
 * echo and stream steps, checking the ApiResponse, the diagnostic lines captured from stdout, and
 * what the server received. One manager is shared within a test so later requests can reuse a
 * connection, while request_afresh builds a separate manager for each case. The tests cover how
 * the read phase ends, the 10 MiB cap, per-exchange timeouts, the one-line request form, address
 * kinds and failures before and during connecting.
 */
#include <gtest/gtest.h>
#include <netdb.h>

#include <asio/ip/tcp.hpp>

#include "channel/tcp_manager.hpp"
#include "harness.hpp"
#include "test_server.hpp"

namespace {

using namespace channel_test;
using channel::ApiResponse;

class Exchange : public ::testing::Test {
 protected:
  ApiResponse request(const channel::TcpConfig& config) { return run(runtime, manager.tcp_request(config)); }
  // A pool of its own per case, so a port that the system hands out again meets no old connection.
  ApiResponse request_afresh(const channel::TcpConfig& config) {
    channel::TcpManager fresh(app);
    return run(runtime, fresh.tcp_request(config));
  }

  support::Runtime runtime{4};
  FakeApp app;
  channel::TcpManager manager{app};
};

// Reads data.response as a string; only meaningful on a successful response whose data is set.
std::string reply_of(const ApiResponse& response) { return response.data->at("response").get<std::string>(); }

TEST_F(Exchange, every_ending_of_the_read_phase) {
  const std::string hundred(100, 'h');
  const std::string block(4096, 'k');
  struct Case {
    const char* name;
    Behaviour behaviour;
    // Read limit passed to config_for; 0 ends the read at once with nothing received.
    std::uint64_t read_timeout;
    std::optional<std::string> reply;  // empty: the exchange fails with `text`
    std::string text;                  // failure text, or a diagnostic line that must be written
  };
  // A reply ends on close or when the peer stays silent after sending: a 20 ms gap stays inside
  // the reply, a 1 s gap ends it after the first piece, and a read that exactly fills 4096 bytes
  // still ends once silence follows.
  const Case cases[] = {
      {"answers and closes", {{Step::send(hundred), Step::close()}}, 10, hundred, "✅ 成功接收响应: 100 字节"},
      {"closes at once", {{Step::close()}, false}, 10, "", "✅ 连接正常关闭，接收完成"},
      {"short reply, stays open", {{Step::send(hundred)}}, 10, hundred, "✅ 成功接收响应: 100 字节"},
      {"exactly one buffer, stays open", {{Step::send(block)}}, 10, block, "✅ 成功接收响应: 4096 字节"},
      {"read limit 0", {{Step::send(hundred)}}, 0, "", "⏰ 总读取超时，已接收 0 字节"},
      {"a gap inside the silence window",
       {{Step::send("first "), Step::pause(20ms), Step::send("second")}},
       10,
       "first second",
       "📥 收到响应，长度: 12 字节"},
      {"two pieces a second apart",
       {{Step::send("first"), Step::pause(1000ms), Step::send("second")}},
       10,
       "first",
       "✅ 成功接收响应: 5 字节"},
      {"never answers", {{}}, 1, std::nullopt, "读取响应超时"},
  };
  // Each case gets a fresh server and a fresh pool, so a connection left open by an earlier case
  // is not reused.
  for (const auto& c : cases) {
    TestServer server(c.behaviour);
    testing::internal::CaptureStdout();
    auto response = request_afresh(config_for(server.host(), server.port(), "abc", c.read_timeout));
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.reply) {
      ASSERT_TRUE(response.success) << c.name << ": " << response.error_message.value_or("");
      EXPECT_EQ(reply_of(response), *c.reply) << c.name;
      // Success cases also require the named diagnostic line somewhere in the output; failure
      // cases check only the error text.
      EXPECT_NE(out.find(c.text + "\n"), std::string::npos) << c.name << "\n" << out;
    } else {
      EXPECT_FALSE(response.success) << c.name;
      EXPECT_EQ(response.error_message, c.text) << c.name;
    }
  }
}

TEST_F(Exchange, writes_its_lines_in_order_and_decodes_bytes_that_are_not_text) {
  // Two bytes that are not UTF-8 text come back base64-encoded, FF FE as //4=, with response_type
  // binary.
  TestServer server({{Step::send(std::string("\xFF\xFE", 2)), Step::close()}});
  testing::internal::CaptureStdout();
  auto response = request(config_for("127.0.0.1", server.port(), "abc"));
  const std::string port = std::to_string(server.port());
  // The whole output: target, close seen, byte count, then length, in this order and nothing else.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "📡 TCP请求目标: 127.0.0.1:" + port +
                "\n✅ 连接正常关闭，接收完成\n✅ 成功接收响应: 2 字节\n📥 收到响应，长度: 2 字节\n");
  ASSERT_TRUE(response.success);
  EXPECT_EQ(
      response.to_json().dump(),
      R"({"success":true,"data":{"addr":"127.0.0.1:)" + port +
          R"(","message":"TCP通信成功","response":"//4=","response_length":2,"response_type":"binary"},"connection_id":")" +
          *response.connection_id + "\"}");
  // 36 characters, the length of a hyphenated UUID text.
  EXPECT_EQ(response.connection_id->size(), 36u);
}

// Step::stream keeps sending; reading stops at the first read that takes the total past 10485760
// bytes, so the total exceeds it by at most one 4096-byte read.
TEST_F(Exchange, stops_after_the_first_full_read_past_ten_mebibytes) {
  TestServer server({{Step::stream()}});
  testing::internal::CaptureStdout();
  auto response = request(config_for("127.0.0.1", server.port(), "abc"));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(response.success);
  const auto n = response.data->at("response_length").get<std::uint64_t>();
  EXPECT_GT(n, 10485760u);
  EXPECT_LE(n, 10485760u + 4096);
  EXPECT_EQ(reply_of(response).size(), n);
  EXPECT_NE(out.find("⚠️ 响应过大（" + std::to_string(n) + " 字节），已截断\n"), std::string::npos);
}

// Replies larger than one read, of changing sizes, on one connection: each comes back whole, its
// own bytes only, whatever room the previous reply left it.
TEST_F(Exchange, replies_of_changing_sizes_on_one_connection_come_back_whole) {
  // Echo returns each line, so every reply must equal its request and all five must share the
  // first connection's id.
  TestServer server({{Step::echo()}});
  std::optional<std::string> first_id;
  for (std::size_t size : {300000u, 5000u, 20u, 1200000u, 70000u}) {
    // Each size gets its own fill letter, e.g. 300000 % 26 = 12 gives m and 5000 % 26 = 8 gives i,
    // so bytes left over from a larger earlier reply would show as a mismatch.
    const std::string text = "{\"pad\":\"" + std::string(size, static_cast<char>('a' + size % 26)) + "\"}";
    auto response = request(config_for("127.0.0.1", server.port(), text));
    ASSERT_TRUE(response.success) << size;
    EXPECT_EQ(reply_of(response), text) << size;
    if (!first_id) first_id = response.connection_id;
    EXPECT_EQ(response.connection_id, first_id) << size;
  }
}

// One timer watches every read phase of a connection. The server answers each line after 0.1 s,
// then waits 1.4 s before it reads the next: the first limit (1 s) passes while the second
// exchange waits for its answer and must not end that wait; the third limit (1 s) is shorter than
// the one the timer was last set for (10 s) and must end its wait before the answer comes.
TEST_F(Exchange, each_read_phase_on_a_connection_keeps_its_own_limit) {
  TestServer server({{Step::pause(100ms), Step::send("{\"n\":1}\n"), Step::pause(1400ms)}});
  auto first = request(config_for("127.0.0.1", server.port(), "a", 1));
  ASSERT_TRUE(first.success) << first.error_message.value_or("");
  auto second = request(config_for("127.0.0.1", server.port(), "b", 10));
  ASSERT_TRUE(second.success) << second.error_message.value_or("");
  EXPECT_EQ(reply_of(second), "{\"n\":1}");
  // The same id: the second exchange reused the first connection.
  EXPECT_EQ(second.connection_id, first.connection_id);
  auto third = request(config_for("127.0.0.1", server.port(), "c", 1));
  EXPECT_FALSE(third.success);
  EXPECT_EQ(third.error_message, "读取响应超时");
}

TEST_F(Exchange, sends_one_line_and_keeps_json_apostrophes) {
  TestServer server({{Step::echo()}});
  // Each request goes out as one line ending in a newline; the second shows single-quoted text
  // turned into JSON with its leading b dropped, while an apostrophe inside a JSON string is kept.
  const char* requests[] = {"abc", "b{'command':'PING'}", R"({"data":{"memo":"buyer's note"}})"};
  for (const char* text : requests) ASSERT_TRUE(request(config_for("127.0.0.1", server.port(), text)).success);
  EXPECT_EQ(server.requests(), (std::vector<std::string>{"abc\n", "{\"command\":\"PING\"}\n",
                                                         "{\"data\":{\"memo\":\"buyer's note\"}}\n"}));
}

TEST_F(Exchange, reaches_ipv4_ipv6_literals_and_a_looked_up_name) {
  // The name's first address, as the system's resolver gives it.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  ASSERT_EQ(getaddrinfo("localhost", "1", &hints, &found), 0);
  char first[64];
  ASSERT_EQ(getnameinfo(found->ai_addr, found->ai_addrlen, first, sizeof first, nullptr, 0, NI_NUMERICHOST), 0);
  freeaddrinfo(found);

  struct Case {
    std::string host;
    std::string bind;
    std::string addr;  // without the port
  };
  // The expected addr brackets the looked-up address when it contains a colon, as with [::1].
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", "127.0.0.1"},
      {"::1", "::1", "[::1]"},
      {"localhost", first, std::string(first).find(':') == std::string::npos ? first : "[" + std::string(first) + "]"},
  };
  for (const auto& c : cases) {
    // The server binds the address the case expects the client to reach.
    TestServer server({{Step::send("ok"), Step::close()}}, c.bind);
    auto response = request_afresh(config_for(c.host, server.port(), "abc"));
    ASSERT_TRUE(response.success) << c.host << ": " << response.error_message.value_or("");
    EXPECT_EQ(response.data->at("addr"), c.addr + ":" + std::to_string(server.port())) << c.host;
  }
}

TEST_F(Exchange, fails_before_connecting_when_there_is_nothing_to_send) {
  TestServer server({{Step::echo()}});
  // Both a missing and an empty request_data fail before any connect: only the target line is
  // printed and the server accepts nothing.
  for (std::optional<std::string> empty : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto config = config_for("127.0.0.1", server.port(), "");
    config.request_data = empty;
    testing::internal::CaptureStdout();
    auto response = request(config);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "📡 TCP请求目标: 127.0.0.1:" + std::to_string(server.port()) + "\n");
    EXPECT_EQ(response.to_json().dump(), R"({"success":false,"error_message":"请求数据为空"})");
  }
  EXPECT_EQ(server.accepted(), 0u);
}

TEST_F(Exchange, reports_a_refused_connection) {
  std::uint16_t closed_port = 0;
  {
    asio::io_context io;
    // Binds an ephemeral port and closes it at the end of the block, so the connect below is
    // expected to be refused.
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = probe.local_endpoint().port();
  }
  auto response = request(config_for("127.0.0.1", closed_port, "abc"));
  EXPECT_EQ(response.error_message, "TCP连接失败: Connection refused");
  // A refused connect leaves no active connection id.
  EXPECT_TRUE(manager.active_connection_ids().empty());
}

}  // namespace
