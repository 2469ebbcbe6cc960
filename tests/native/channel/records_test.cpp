/*
 * Checks how request records are read from JSON and how responses are written back.
 * TcpConfig::read and ApiRequest::read take either an object with named members or an array with a
 * fixed element count. Each returns a result tested with is_ok that holds either value() or an
 * error() text, and the error text is compared word for word. ApiResponse::to_json is checked
 * against its exact compact dump, member order included.
 */
#include <gtest/gtest.h>

#include "channel/api_request.hpp"
#include "channel/api_response.hpp"
#include "channel/tcp_config.hpp"

namespace {

using Json = nlohmann::ordered_json;
using channel::TcpConfig;

// One JSON input and the exact error its read must give; the TcpConfig and ApiRequest tables both
// use it.
struct ConfigCase {
  const char* json;
  const char* error;  // null: reads
};

TEST(TcpConfigReading, accepts_both_forms_and_names_every_refusal) {
  // port must be an integer from 0 to 65535, and read_timeout a non-negative integer up to 2^64 −
  // 1. One past that maximum is parsed by nlohmann as a floating-point number, so the refusal
  // names a floating point rather than an integer. The array form needs exactly five elements.
  const ConfigCase cases[] = {
      {R"({"host":"h","port":9000})", nullptr},
      {R"(["h",9000,null,null,null])", nullptr},
      {R"({"host":"h","port":9000,"timeout":5,"read_timeout":0})", nullptr},
      {R"({"host":"h","port":65535,"read_timeout":18446744073709551615})", nullptr},
      {R"({"host":"h","port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"host":"h","port":"9000"})", "invalid type: string \"9000\", expected u16"},
      {R"({"host":"h","port":9000,"read_timeout":2.5})", "invalid type: floating point `2.5`, expected u64"},
      {R"({"host":"h","port":9000,"read_timeout":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"host":"h","port":9000,"read_timeout":18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"host":"h","port":9000,"request_data":5})", "invalid type: integer `5`, expected a string"},
      {R"({"host":null,"port":9000})", "invalid type: null, expected a string"},
      {"null", "invalid type: null, expected struct TcpConfig"},
      {"{}", "missing field `host`"},
      {R"({"host":"h"})", "missing field `port`"},
      {R"("h:9000")", "invalid type: string \"h:9000\", expected struct TcpConfig"},
      {R"(["h",9000,null,null])", "invalid length 4, expected struct TcpConfig with 5 elements"},
      {R"(["h",9000,null,null,null,null])", "invalid length 6, expected struct TcpConfig with 5 elements"},
  };
  for (const auto& c : cases) {
    auto read = TcpConfig::read(Json::parse(c.json));
    if (c.error == nullptr) {
      // error() is only streamed when the result tests false.
      EXPECT_TRUE(read.is_ok()) << c.json << ": " << (read ? "" : read.error());
    } else {
      // ASSERT stops before error() is read on a result that succeeded.
      ASSERT_FALSE(read.is_ok()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

TEST(TcpConfigReading, keeps_every_field_and_treats_null_as_absent) {
  // The array elements are, in order, host, port, request_data, read_timeout and connection_id.
  auto full = TcpConfig::read(Json::parse(R"(["::1",1,"abc",7,"id-1"])"));
  ASSERT_TRUE(full.is_ok());
  EXPECT_EQ(full.value().host, "::1");
  EXPECT_EQ(full.value().port, 1);
  EXPECT_EQ(full.value().request_data, "abc");
  EXPECT_EQ(full.value().read_timeout, 7u);
  EXPECT_EQ(full.value().connection_id, "id-1");

  // Members given as null and members left out, like read_timeout here, both read as absent.
  auto bare = TcpConfig::read(Json::parse(R"({"host":"h","port":9000,"request_data":null,"connection_id":null})"));
  ASSERT_TRUE(bare.is_ok());
  EXPECT_FALSE(bare.value().request_data);
  EXPECT_FALSE(bare.value().read_timeout);
  EXPECT_FALSE(bare.value().connection_id);
}

TEST(ApiRequestReading, needs_a_command_text_and_any_data) {
  // data is required but may hold any JSON value, null included, so a null data counts as present
  // while a missing one does not. Extra members are ignored, and the array form takes command then
  // data.
  const ConfigCase cases[] = {
      {R"({"command":"tcp_send","data":null})", nullptr},
      {R"({"command":"other","data":5,"extra":1})", nullptr},
      {R"(["tcp_connect",{}])", nullptr},
      {R"({"command":"tcp_send"})", "missing field `data`"},
      {R"({"data":{}})", "missing field `command`"},
      {R"({"command":1,"data":{}})", "invalid type: integer `1`, expected a string"},
      {R"(["tcp_send"])", "invalid length 1, expected struct ApiRequest with 2 elements"},
      {"true", "invalid type: boolean `true`, expected struct ApiRequest"},
  };
  for (const auto& c : cases) {
    auto read = channel::ApiRequest::read(Json::parse(c.json));
    if (c.error == nullptr) {
      EXPECT_TRUE(read.is_ok()) << c.json;
    } else {
      ASSERT_FALSE(read.is_ok()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  // data keeps the JSON it was given, as its dump shows.
  auto array = channel::ApiRequest::read(Json::parse(R"(["tcp_send",{"host":"h"}])"));
  EXPECT_EQ(array.value().command, "tcp_send");
  EXPECT_EQ(array.value().data.dump(), R"({"host":"h"})");
}

TEST(ApiResponseWriting, is_compact_in_order_and_leaves_absent_members_out) {
  struct Case {
    channel::ApiResponse response;
    const char* json;
  };
  // A failure writes only success and error_message. A delivery writes success, a data object and
  // connection_id, in that order. response_length counts bytes: two CJK characters at three bytes
  // each, plus a space and two letters, give 9. Non-text bytes are reported with response_type
  // binary and a response string different from the raw bytes, while an empty reply is text of
  // length 0.
  const Case cases[] = {
      {channel::ApiResponse::failure("读取响应超时"), R"({"success":false,"error_message":"读取响应超时"})"},
      {channel::ApiResponse::delivered("127.0.0.1:9000", "订单 ok", "c1"),
       R"({"success":true,"data":{"addr":"127.0.0.1:9000","message":"TCP通信成功","response":"订单 ok","response_length":9,"response_type":"text"},"connection_id":"c1"})"},
      {channel::ApiResponse::delivered("[::1]:1", std::string("\xFF\xFE", 2), "c2"),
       R"({"success":true,"data":{"addr":"[::1]:1","message":"TCP通信成功","response":"//4=","response_length":2,"response_type":"binary"},"connection_id":"c2"})"},
      {channel::ApiResponse::delivered("127.0.0.1:1", "", "c3"),
       R"({"success":true,"data":{"addr":"127.0.0.1:1","message":"TCP通信成功","response":"","response_length":0,"response_type":"text"},"connection_id":"c3"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.response.to_json().dump(), c.json);
}

}  // namespace
