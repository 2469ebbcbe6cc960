/*
 * Runs the cipher command rows through a fake app and a one-thread runtime and checks the exact
 * JSON each one returns, member order included. Rows are looked up by name and awaited to
 * completion. Their replies are then compared as dumped text.
 */
#include "cipher/commands.hpp"

#include <gtest/gtest.h>

#include "kit/await.hpp"
#include "kit/fake_app.hpp"

namespace {

const support::CommandRow& row(const std::string& name) {
  // The command table is built once and kept, so the returned reference stays valid across tests.
  static const auto rows = cipher::commands();
  for (const auto& r : rows) {
    if (r.name == name) return r;
  }
  // An unknown name throws out_of_range carrying the name.
  throw std::out_of_range(name);
}

nlohmann::ordered_json call(const std::string& name, nlohmann::ordered_json args) {
  testkit::FakeApp app;
  support::SharedState state;
  support::Runtime runtime(1);
  const support::CommandReply reply =
      testkit::run(runtime, row(name).task(std::move(args), support::CommandContext{app, state}));
  // A crypto failure still comes back as a successful reply with success false, so this check only
  // catches a failed command itself.
  EXPECT_TRUE(reply) << reply.error();
  return reply.value();
}

TEST(CipherCommands, round_trip_answers_crypto_results_in_member_order) {
  const auto sealed = call("encrypt_text", {{"key", "pass"}, {"plaintext", "令牌😀"}});
  ASSERT_TRUE(sealed["success"].get<bool>());
  EXPECT_TRUE(sealed["error"].is_null());
  // Position 0 shows success and data come first and in that order; the ciphertext itself differs
  // on each sealing.
  EXPECT_EQ(sealed.dump().find(R"({"success":true,"data":")"), 0u);

  const auto opened = call("decrypt_text", {{"key", "pass"}, {"ciphertext", sealed["data"]}});
  EXPECT_EQ(opened.dump(), R"({"success":true,"data":"令牌😀","error":null})");
}

TEST(CipherCommands, failures_are_crypto_results_with_empty_data) {
  EXPECT_EQ(call("decrypt_text", {{"key", "pass"}, {"ciphertext", "AAAAAAAA"}}).dump(),
            R"({"success":false,"data":"","error":"无效的密文：数据太短"})");
  const auto sealed = call("encrypt_text", {{"key", "pass"}, {"plaintext", "t"}});
  EXPECT_EQ(call("decrypt_text", {{"key", "other"}, {"ciphertext", sealed["data"]}}).dump(),
            R"({"success":false,"data":"","error":"解密失败: authentication failed"})");
}

}  // namespace
