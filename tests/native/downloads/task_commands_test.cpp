#include <thread>

#include "download_fixture.hpp"
#include "kit/http_server.hpp"
#include "nginx_server.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class TaskCommandsTest : public DownloadFixture {
 protected:
  // Subclasses that run real transfers pass relaxed_limits instead of the default short_limits.
  explicit TaskCommandsTest(downloads::TransferLimits limits = short_limits) : DownloadFixture(limits) {}
  // The listing exactly as the app would receive it, so it can be compared with the emitted
  // events.
  Json tasks() { return call("get_download_tasks", Json::object()).value(); }
};

TEST_F(TaskCommandsTest, EmptyTableAndUnknownIds) {
  EXPECT_EQ(tasks(), Json::array());
  // All five id-taking commands must fail with the same unknown-task text for an id never added,
  // and none of them may emit anything.
  for (const char* command :
       {"start_download", "pause_download", "resume_download", "cancel_download", "delete_download_task"}) {
    auto reply = call(command, {{"taskId", "00000000-0000-4000-8000-000000000000"}});
    ASSERT_FALSE(reply) << command;
    EXPECT_EQ(reply.error(), "任务不存在") << command;
  }
  EXPECT_TRUE(app.events().empty());
}

TEST_F(TaskCommandsTest, AddAnswersTheIdOfThePendingEventAlreadySent) {
  testing::internal::CaptureStdout();
  // file_name comes from the URL's last path segment with the query dropped (a.zip), while
  // fileNameDown sets the final name and path.
  auto reply = call("add_download_task", {{"url", "http://127.0.0.1:9/files/a.zip?sig=1"},
                                          {"fileNameDown", "order.zip"},
                                          {"userinfo", {{"nick", "shop"}}},
                                          {"saveDir", dir.path().string()}});
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(reply) << reply.error();
  const auto events = app.events();
  // The Pending event has already been emitted by the time add replies, so the reply's id can be
  // matched against it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["id"], reply.value());
  EXPECT_EQ(events[0]["file_name"], "a.zip");
  EXPECT_EQ(events[0]["final_file_name_actual"], "order.zip");
  EXPECT_EQ(events[0]["file_path"], dir / "order.zip");
  EXPECT_EQ(events[0]["userinfo"], (Json{{"nick", "shop"}}));
  // The listing equals the emitted event, so both use the same serialization.
  EXPECT_EQ(tasks(), Json::array({events[0]}));
  // The add logs the final save path first, then one summary line with the id, the URL's name, the
  // alias and the path.
  EXPECT_EQ(log, "📁 最终保存路径: " + dir / "order.zip" + "\n✅ 添加下载任务: ID=" + reply.value().get<std::string>() +
                     ", 原始文件名=a.zip, 别名=order.zip, 保存路径=" + dir / "order.zip" + "\n");
}

// No file exists yet, so the second add's a(1).zip shows that names already held by registered
// tasks count as taken, not only files on disk.
TEST_F(TaskCommandsTest, SameNameTwiceBeforeAnyFileExistsGetsTwoPaths) {
  testing::internal::CaptureStdout();
  add("http://127.0.0.1:9/a.zip");
  add("http://127.0.0.1:9/a.zip");
  const std::string log = testing::internal::GetCapturedStdout();
  std::set<std::string> names;
  for (const auto& task : manager->get_tasks()) names.insert(task.final_file_name_actual);
  EXPECT_EQ(names, (std::set<std::string>{"a.zip", "a(1).zip"}));
  EXPECT_NE(log.find("📝 文件名已重命名为: a(1).zip\n"), std::string::npos);
}

TEST_F(TaskCommandsTest, NamesThatLeaveTheSaveFolderAreRefusedAndNothingIsRegistered) {
  // Parent references, separators, absolute paths, "." and ".." are all refused, each with its own
  // name in the error text.
  for (const std::string name : {"../a.zip", "sub/a.zip", "/etc/passwd", ".", ".."}) {
    auto reply = call("add_download_task", {{"url", "http://127.0.0.1:9/a.zip"},
                                            {"fileNameDown", name},
                                            {"userinfo", nullptr},
                                            {"saveDir", dir.path().string()}});
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error(), "无效的文件名: " + name);
  }
  EXPECT_EQ(tasks(), Json::array());
  EXPECT_TRUE(app.events().empty());
}

TEST_F(TaskCommandsTest, AllHundredNamesTakenRegistersNothing) {
  // a.zip and a(1)…a(99) take up a hundred names. An empty fileNameDown falls back to the URL's
  // a.zip, and the suffix search gives up without registering or emitting.
  write_file(dir / "a.zip", "x");
  for (int i = 1; i <= 99; ++i) write_file(dir / ("a(" + std::to_string(i) + ").zip"), "x");
  auto reply = call("add_download_task", {{"url", "http://127.0.0.1:9/a.zip"},
                                          {"fileNameDown", ""},
                                          {"userinfo", nullptr},
                                          {"saveDir", dir.path().string()}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "无法生成可用的文件名，尝试了太多后缀");
  EXPECT_EQ(tasks(), Json::array());
  EXPECT_TRUE(app.events().empty());
}

TEST_F(TaskCommandsTest, DeleteTwiceAndRelabelAFinishedTask) {
  const std::string pending = add("http://127.0.0.1:9/p.zip");
  // A pending task can be deleted once; the second delete finds no task.
  EXPECT_TRUE(call("delete_download_task", {{"taskId", pending}}));
  EXPECT_EQ(call("delete_download_task", {{"taskId", pending}}).error(), "任务不存在");
  EXPECT_EQ(tasks(), Json::array());

  NginxServer nginx;
  write_file((nginx.root() / "done.bin").string(), "whole");
  const std::string id = add(nginx.url("/done.bin"));
  const Json completed = run_to_end(id);
  ASSERT_EQ(completed["status"], "Completed");
  // Cancelling a completed task is allowed. The Cancelled event keeps the end_time and progress
  // 100 set at completion.
  ASSERT_TRUE(call("cancel_download", {{"taskId", id}}));
  const Json cancelled = app.events(id).back();
  EXPECT_EQ(cancelled["status"], "Cancelled");
  EXPECT_EQ(cancelled["end_time"], completed["end_time"]);
  EXPECT_EQ(cancelled["progress"], 100.0);
}

TEST_F(TaskCommandsTest, FailedEmitIsLoggedAndTheTaskStillAdded) {
  // With emits refused, the failure is written to stderr, yet the task stays registered.
  app.refuse_emits();
  testing::internal::CaptureStderr();
  add("http://127.0.0.1:9/a.zip");
  EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("发送下载进度事件失败: "));
  EXPECT_EQ(tasks().size(), 1u);
}

// A rate-limited transfer of about four seconds, stopped after its first progress update.
class StopCommandsTest : public TaskCommandsTest {
 protected:
  // nginx limits /slow/ to 256k, so the 1 MiB body takes about four seconds, which leaves time to
  // stop it in the middle.
  StopCommandsTest() : TaskCommandsTest(relaxed_limits), nginx("256k") {
    write_file((nginx.root() / "slow/big.bin").string(), body);
  }

  std::string start_running() {
    const std::string id = add(nginx.url("/slow/big.bin"));
    start(id);
    // Only a progress update carries a nonzero speed, so this waits until the transfer is really
    // under way.
    const Json update = app.wait_for(id, [](const Json& e) { return e["speed"] > 0; });
    EXPECT_FALSE(update.is_null()) << "no progress update";
    return id;
  }

  // The file stays as the stop left it, and nothing more is emitted for the task.
  void expect_stopped(const std::string& id, const std::string& path) {
    // The size and event count are taken before a 1.5 s wait. Neither may grow, and the file must
    // still be short of the full body.
    const auto size = std::filesystem::file_size(path);
    const auto events = app.events(id).size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    EXPECT_LT(size, body.size());
    EXPECT_EQ(app.events(id).size(), events);
  }

  std::string body = pattern_bytes(1 << 20);
  NginxServer nginx;
};

TEST_F(StopCommandsTest, PauseStopsTheTransferAndResumeContinuesFromTheFile) {
  const std::string id = start_running();
  // Resuming a task that is already downloading is refused.
  EXPECT_EQ(call("resume_download", {{"taskId", id}}).error(), "任务已在下载中");
  ASSERT_TRUE(call("pause_download", {{"taskId", id}}));
  // The Paused event is emitted before pause replies.
  EXPECT_EQ(app.events(id).back()["status"], "Paused");
  const std::string path = manager->get_tasks().front().file_path;
  expect_stopped(id, path);
  EXPECT_EQ(app.events(id).back()["status"], "Paused");

  const auto partial = std::filesystem::file_size(path);
  const std::size_t before = app.events(id).size();
  ASSERT_TRUE(call("resume_download", {{"taskId", id}}));
  const Json last = app.wait_for_end(id);
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  EXPECT_EQ(read_file(path), body);
  const auto events = app.events(id);
  // events[before] is the resumed Downloading event and events[before + 1] is the new run's head,
  // so more than two new events means the run went on past its head.
  ASSERT_GT(events.size(), before + 2);
  EXPECT_EQ(events[before + 1]["downloaded_bytes"], partial);  // the new run's head: counted from the file
  EXPECT_EQ(events[before + 1]["total_bytes"], body.size());
}

TEST_F(StopCommandsTest, CancelStopsTheTransferForGood) {
  const std::string id = start_running();
  ASSERT_TRUE(call("cancel_download", {{"taskId", id}}));
  expect_stopped(id, manager->get_tasks().front().file_path);
  EXPECT_EQ(app.events(id).back()["status"], "Cancelled");
}

TEST_F(StopCommandsTest, DeleteStopsTheTransferAndForgetsTheTask) {
  const std::string id = start_running();
  // The path is read before the delete, because the delete removes the task from the table.
  const std::string path = manager->get_tasks().front().file_path;
  ASSERT_TRUE(call("delete_download_task", {{"taskId", id}}));
  expect_stopped(id, path);
  EXPECT_EQ(tasks(), Json::array());
  EXPECT_EQ(call("resume_download", {{"taskId", id}}).error(), "任务不存在");
}

// A transfer that has gone quiet notices a stop only at its next check, up to a second later.
class QuietStopTest : public TaskCommandsTest {
 protected:
  QuietStopTest() : TaskCommandsTest(relaxed_limits) {}

  std::string body = pattern_bytes(5000);
  // The first request gets 1000 of 5000 bytes and then five seconds of silence. Any ranged request
  // gets a fixed 206 for bytes 1000–4999, whatever offset it asked for.
  testkit::HttpServer server{
      {{"/quiet", [this](auto& x) {
          if (!x.request().range.empty()) {
            x.send(testkit::HttpServer::head("HTTP/1.1 206 Partial Content",
                                             {{"Content-Range", "bytes 1000-4999/5000"}, {"Content-Length", "4000"}}));
            return x.send(body.substr(1000));
          }
          x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", "5000"}}));
          x.send(body.substr(0, 1000));
          x.pause(5s);
        }}}};
};

TEST_F(QuietStopTest, StartWhileTheStoppedRunIsEndingWaitsForItThenContinuesFromTheFile) {
  const std::string id = add(server.url("/quiet"));
  start(id);
  // supports_resume turns true only once the head has been handled, so the body has started.
  ASSERT_FALSE(app.wait_for(id, [](const Json& e) { return e["supports_resume"] == true; }).is_null());
  std::this_thread::sleep_for(200ms);  // the first 1000 bytes reach the file

  // stop_download is spawned on the runtime rather than awaited here. It does not finish until the
  // quiet run notices the stop, and the future lets the test collect its result later.
  auto pausing = asio::co_spawn(
      runtime.executor(),
      [this, id]() -> asio::awaitable<bool> {
        co_return bool(co_await manager->stop_download(id, downloads::DownloadStatus::paused()));
      },
      asio::use_future);
  // The Paused event comes before the stopped run has ended, and resume is issued in that window.
  ASSERT_FALSE(app.wait_for(id, [](const Json& e) { return e["status"] == "Paused"; }).is_null());
  ASSERT_TRUE(call("resume_download", {{"taskId", id}}));
  // The pause still reports success even though a resume has overtaken it.
  EXPECT_TRUE(pausing.get());

  const Json last = app.wait_for_end(id);
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  // Exactly two requests were made: the original, and one resumed run asking from byte 1000.
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests().back().range, "bytes=1000-");
  EXPECT_EQ(read_file(last["file_path"]), body);
}
