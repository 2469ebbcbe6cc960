/*
 * Tests `dispatch`, which finds a command by exact name, returns false and answers nothing for
 * unknown names, and otherwise answers through the given reply. A sync command answers before
 * `dispatch` returns; a task command answers once, later, from the runtime's executor, and that
 * includes its argument refusals. `RecordingReply` counts the answers and keeps the last text and
 * whether it resolved.
 */
#include "shell/dispatcher.hpp"

#include <gtest/gtest.h>

#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>

#include "kit/fake_app.hpp"
#include "recording_reply.hpp"
#include "shell/command_table.hpp"
#include "support/runtime.hpp"

namespace {

using nlohmann::ordered_json;

struct Fixture {
  testkit::FakeApp app;
  support::SharedState state;
  support::Runtime runtime{2};
  // Commands run as if called from window "main".
  support::CommandContext context() { return {app, state, "main"}; }
};

// "fails" answers at once with a handler error. "later" waits 20 ms on a timer before answering
// with its `taskId`, so its answer cannot come before `dispatch` returns.
std::vector<support::CommandRow> sample_table() {
  return {
      {.name = "fails",
       .mode = support::CommandMode::Sync,
       .keys = {},
       .sync = [](const ordered_json&, support::CommandContext) { return support::CommandReply::fail("任务不存在"); }},
      {.name = "later",
       .mode = support::CommandMode::Task,
       .keys = {{.name = "taskId", .kind = support::KeyKind::Text}},
       .task = [](ordered_json args, support::CommandContext) -> asio::awaitable<support::CommandReply> {
         asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(20));
         co_await timer.async_wait(asio::use_awaitable);
         co_return support::CommandReply::ok(args["taskId"]);
       }},
  };
}

TEST(Dispatch, matches_only_the_exact_name) {
  Fixture f;
  // The names differ from "greet" by case, surrounding space, a missing letter, extra letters, or
  // are empty.
  for (const char* name : {"Greet", "greet ", " greet", "gree", "greeting", ""}) {
    auto reply = std::make_shared<RecordingReply>();
    EXPECT_FALSE(
        shell::dispatch(shell::command_table(), name, {{"name", "Ann"}}, f.context(), reply, f.runtime.executor()))
        << name;
    EXPECT_EQ(reply->answers(), 0) << name;
  }
}

TEST(Dispatch, greet_answers_before_returning) {
  Fixture f;
  auto reply = std::make_shared<RecordingReply>();
  ASSERT_TRUE(
      shell::dispatch(shell::command_table(), "greet", {{"name", "Ann"}}, f.context(), reply, f.runtime.executor()));
  // Checked without any waiting, which proves the sync answer came before `dispatch` returned.
  ASSERT_EQ(reply->answers(), 1);
  EXPECT_TRUE(reply->resolved());
  EXPECT_EQ(reply->text(), "\"Hello, Ann! You've been greeted from the native side!\"");
}

TEST(Dispatch, handler_errors_reach_the_caller_unchanged) {
  Fixture f;
  auto reply = std::make_shared<RecordingReply>();
  ASSERT_TRUE(shell::dispatch(sample_table(), "fails", {}, f.context(), reply, f.runtime.executor()));
  EXPECT_FALSE(reply->resolved());
  // The handler's message is passed on as the rejection text, with no prefix added.
  EXPECT_EQ(reply->text(), "任务不存在");
}

TEST(Dispatch, task_commands_answer_once_from_their_task) {
  Fixture f;
  auto reply = std::make_shared<RecordingReply>();
  ASSERT_TRUE(shell::dispatch(sample_table(), "later", {{"taskId", "t1"}}, f.context(), reply, f.runtime.executor()));
  reply->wait();
  // The extra 50 ms gives a second answer time to arrive, so a count of exactly 1 is meaningful.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(reply->answers(), 1);
  EXPECT_EQ(reply->text(), "\"t1\"");

  auto refused = std::make_shared<RecordingReply>();
  // `dispatch` still returns true, because the command was found; the bad arguments are refused
  // inside the task and reach the reply.
  ASSERT_TRUE(
      shell::dispatch(sample_table(), "later", ordered_json::object(), f.context(), refused, f.runtime.executor()));
  refused->wait();
  EXPECT_FALSE(refused->resolved());
  EXPECT_EQ(refused->text(), "invalid args `taskId` for command `later`: command later missing required key taskId");
}

}  // namespace
