/*
 * Drives the command rows from channel::commands() directly: each test finds a row by name, calls
 * its task with a FakeApp and a SharedState holding one TcpManager, and runs it on a four-thread
 * Runtime. A TestServer supplies the peer, and FakeClock lets a test move the manager's time
 * forward.
 */
#include "channel/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "channel/tcp_manager.hpp"
#include "harness.hpp"
#include "test_server.hpp"

namespace {

using namespace channel_test;
using Json = nlohmann::ordered_json;

class Commands : public ::testing::Test {
 protected:
  // The manager is put into the shared state that every call's CommandContext carries.
  Commands() { state.put(manager); }

  const support::CommandRow& row(const std::string& name) {
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
    if (found == rows.end()) throw std::runtime_error("no row " + name);
    return *found;
  }
  support::CommandReply call(const std::string& name, Json args) {
    return run(runtime, row(name).task(std::move(args), support::CommandContext{app, state}));
  }
  Json send_to(const TestServer& server, const std::string& text = R"({"command":"PING"})") {
    Json api = {{"command", "tcp_send"},
                {"data", {{"host", "127.0.0.1"}, {"port", server.port()}, {"request_data", text}}}};
    return call("tcp_request_command", {{"api", api}}).value();
  }
  Json listed() { return call("tcp_get_active_connections", Json::object()).value(); }

  support::Runtime runtime{4};
  FakeApp app;
  support::SharedState state;
  FakeClock clock;
  // Declared after clock, so clock.timings() exists when the manager is built.
  std::shared_ptr<channel::TcpManager> manager = std::make_shared<channel::TcpManager>(app, clock.timings());
  std::vector<support::CommandRow> rows = channel::commands();
};

// The api key's reader explains a refusal as the bridge reports it.
TEST_F(Commands, the_api_reader_names_what_is_wrong) {
  // The first key's reader returns nullopt for a value it accepts and otherwise the refusal text:
  // a wrong field type, or an array of the wrong length.
  const auto& refuse = row("tcp_request_command").keys[0].reader;
  EXPECT_EQ(refuse(Json::parse(R"({"command":"tcp_send","data":null})")), std::nullopt);
  EXPECT_EQ(refuse(Json::parse(R"({"command":1,"data":null})")), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(refuse(Json::parse(R"(["x"])")), "invalid length 1, expected struct ApiRequest with 2 elements");
}

// Each malformed data is refused with the prefixed parse error after the request line is printed,
// and no connection enters the pool.
TEST_F(Commands, a_data_that_is_no_tcp_config_fails_the_command_and_touches_nothing) {
  struct Case {
    const char* data;
    const char* error;
  };
  const Case cases[] = {
      {"null", "解析TCP配置失败: invalid type: null, expected struct TcpConfig"},
      {"{}", "解析TCP配置失败: missing field `host`"},
      {R"({"host":"127.0.0.1","port":70000})", "解析TCP配置失败: invalid value: integer `70000`, expected u16"},
      {R"(["127.0.0.1",9000,null,null])",
       "解析TCP配置失败: invalid length 4, expected struct TcpConfig with 5 elements"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto reply = call("tcp_request_command", {{"api", {{"command", "tcp_connect"}, {"data", Json::parse(c.data)}}}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "收到TCP请求: command=tcp_connect\n");
    ASSERT_FALSE(reply.is_ok()) << c.data;
    EXPECT_EQ(reply.error(), c.error);
  }
  // pool().keys() is awaited on the runtime; empty means none of the cases left a pooled
  // connection.
  EXPECT_TRUE(run(runtime, manager->pool().keys()).empty());
}

TEST_F(Commands, an_exchange_without_request_data_answers_a_failed_response) {
  auto reply =
      call("tcp_request_command", {{"api", {{"command", "tcp_send"}, {"data", {{"host", "127.0.0.1"}, {"port", 9}}}}}});
  EXPECT_EQ(reply.value().dump(), R"({"success":false,"error_message":"请求数据为空"})");
}

TEST_F(Commands, listing_and_closing_follow_successful_exchanges_only) {
  TestServer server({{Step::echo()}});
  EXPECT_EQ(listed(), Json::array());

  auto first = send_to(server);
  ASSERT_TRUE(first["success"].get<bool>());
  const std::string first_id = first["connection_id"];
  EXPECT_EQ(listed(), Json::array({first_id}));

  // An empty request_data fails the exchange, yet the command still answers a value and the
  // listing is unchanged.
  auto failed = send_to(server, "");
  EXPECT_FALSE(failed["success"].get<bool>());
  EXPECT_EQ(listed(), Json::array({first_id}));

  // A newer connection now serves the address; closing the older id removes the newer entry.
  clock.advance(30s);
  // After the clock has moved 30 s, the same server gets a new connection id.
  const std::string second_id = send_to(server)["connection_id"];
  ASSERT_NE(second_id, first_id);
  EXPECT_EQ(listed().size(), 2u);
  EXPECT_EQ(call("tcp_close_connection", {{"connectionId", first_id}}).value(), nullptr);
  // The pool is empty afterwards, yet the listing still shows the newer id.
  EXPECT_TRUE(run(runtime, manager->pool().keys()).empty());
  EXPECT_EQ(listed(), Json::array({second_id}));
  EXPECT_EQ(call("tcp_close_connection", {{"connectionId", first_id}}).error(), "连接不存在");
}

TEST_F(Commands, closing_an_id_that_never_served_fails_even_while_it_is_pooled) {
  TestServer server({});  // never answers
  std::optional<support::AsyncMutex::Guard> held;
  // Takes a connection straight from the pool while holding its guard, then releases the guard, so
  // the id is pooled but never completed an exchange.
  auto pooled = run(runtime, manager->pool().get_connection(server.endpoint(), held));
  ASSERT_TRUE(pooled.is_ok());
  held.reset();
  EXPECT_EQ(call("tcp_close_connection", {{"connectionId", pooled.value()->id()}}).error(), "连接不存在");
  // The failed close leaves that pooled connection in place.
  EXPECT_EQ(run(runtime, manager->pool().keys()).size(), 1u);
}

}  // namespace
