/*
 * Runs real transfers through the download manager and checks their event sequence, the bytes left
 * on disk and the exact error texts. TransferTest downloads from nginx. FaultTransferTest uses a
 * scripted HttpServer where each route misbehaves in one way: a missing length, odd ranges, a
 * redirect, an interim 103, a cut body, unusual statuses, silence, a slow trickle, or ignoring
 * ranges. Its expected texts show silence bounds of 800 ms for the response head and for body
 * data.
 */
#include "download_fixture.hpp"
#include "kit/http_server.hpp"
#include "loopback_port.hpp"
#include "nginx_server.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

// An Error status is an object holding the text; any string status gives empty.
std::string error_of(const Json& event) {
  return event["status"].is_object() ? event["status"]["Error"].get<std::string>() : "";
}

std::string sent_file(std::size_t size) { return pattern_bytes(size); }

// 8 KiB every 250 ms: about three seconds, four times the bounds of the fixture.
const std::string trickled = sent_file(96 * 1024);

// Serves `body` as a 206 from the requested offset, or whole as a 200.
void serve_ranged(testkit::HttpServer::Exchange& exchange, const std::string& body) {
  const std::string& range = exchange.request().range;
  if (range.empty()) {
    exchange.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", std::to_string(body.size())}}));
    exchange.send(body);
    return;
  }
  // Expects "bytes=N-" and skips the six characters of "bytes=". Unlike the shared-names server,
  // there is no 416 branch here.
  const std::size_t from = std::stoul(range.substr(6));
  exchange.send(testkit::HttpServer::head(
      "HTTP/1.1 206 Partial Content",
      {{"Content-Range",
        "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" + std::to_string(body.size())},
       {"Content-Length", std::to_string(body.size() - from)}}));
  exchange.send(body.substr(from));
}

}  // namespace

class TransferTest : public DownloadFixture {
 protected:
  TransferTest() : DownloadFixture(relaxed_limits) {}
  NginxServer nginx;
};

// The four events are: Pending on add, Downloading on start, Downloading after the head with
// total_bytes and supports_resume set, then Completed. A 100 KiB local transfer ends before any
// progress update is due.
TEST_F(TransferTest, ShortTransferSendsFourEventsInOrderAndNoProgressUpdate) {
  const std::string body = sent_file(100 * 1024);
  write_file((nginx.root() / "a.bin").string(), body);
  const std::string id = add(nginx.url("/a.bin"));
  const Json last = run_to_end(id);
  ASSERT_EQ(last["status"], "Completed") << last.dump();

  const auto events = app.events(id);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0]["status"], "Pending");
  EXPECT_TRUE(events[0]["start_time"].is_null());
  EXPECT_EQ(events[1]["status"], "Downloading");
  EXPECT_TRUE(events[1]["start_time"].is_string());
  EXPECT_FALSE(events[1]["supports_resume"]);
  EXPECT_EQ(events[2]["status"], "Downloading");
  EXPECT_EQ(events[2]["total_bytes"], body.size());
  EXPECT_TRUE(events[2]["supports_resume"]);
  EXPECT_EQ(events[3]["progress"], 100.0);
  // Only progress updates refresh downloaded_bytes and speed, so the final event still shows the
  // values the head left.
  EXPECT_EQ(events[3]["downloaded_bytes"], 0);  // as the head left it: no progress update came
  EXPECT_EQ(events[3]["speed"], 0);
  EXPECT_TRUE(events[3]["end_time"].is_string());
  EXPECT_EQ(read_file(events[3]["file_path"]), body);
}

TEST_F(TransferTest, ResumesFromTheBytesOnDisk) {
  const std::string body = sent_file(5000);
  write_file((nginx.root() / "r.bin").string(), body);
  const std::string id = add(nginx.url("/r.bin"));
  const std::string path = manager->get_tasks().front().file_path;
  // Writes 1000 bytes at the task's path before starting, so the run finds a partial file and
  // resumes from it.
  write_file(path, body.substr(0, 1000));

  testing::internal::CaptureStdout();
  const Json last = run_to_end(id);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  EXPECT_NE(log.find("🔄 断点续传: 从 1000 字节开始\n"), std::string::npos) << log;
  EXPECT_NE(log.find("📊 文件总大小: 5000 字节\n"), std::string::npos) << log;
  EXPECT_NE(log.find("✅ 下载完成: 5000 字节\n"), std::string::npos) << log;
  // events[2] is the head event: 1000 already on disk out of 5000 gives progress 20.
  const auto head = app.events(id)[2];
  EXPECT_EQ(head["downloaded_bytes"], 1000);
  EXPECT_EQ(head["progress"], 20.0);
  EXPECT_EQ(read_file(path), body);
}

TEST_F(TransferTest, RestartingACompleteFileIsRefusedWith416) {
  write_file((nginx.root() / "c.bin").string(), sent_file(3000));
  const std::string id = add(nginx.url("/c.bin"));
  ASSERT_EQ(run_to_end(id)["status"], "Completed");
  // The second run asks from byte 3000 of a complete 3000-byte file. nginx answers 416, and the
  // file is left intact.
  const Json last = run_to_end(id);
  EXPECT_EQ(error_of(last), "服务器返回错误状态: 416 Range Not Satisfiable");
  EXPECT_EQ(read_file(last["file_path"]), sent_file(3000));
}

class FaultTransferTest : public DownloadFixture {
 protected:
  std::string body = sent_file(5000);
  testkit::HttpServer server{{
      {"/no-length",
       [](auto& x) {
         // With no Content-Length, closing the connection marks the end of the body.
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Connection", "close"}}));
         x.send(sent_file(3000));
       }},
      {"/star-range",
       [](auto& x) {
         // A "*" total in Content-Range leaves total_bytes at 0.
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK",
                                          {{"Content-Range", "bytes 0-99/*"}, {"Content-Length", "100"}}));
         x.send(sent_file(100));
       }},
      {"/more-than-announced",
       [](auto& x) {
         // Content-Range claims a total of 1000, but 2000 bytes arrive.
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK",
                                          {{"Content-Range", "bytes 0-1999/1000"}, {"Connection", "close"}}));
         // The announced 1000 at once, then the rest in steps for over a second, so a progress update comes.
         const std::string all = sent_file(2000);
         x.send(all.substr(0, 1000));
         for (std::size_t at = 1000; at < all.size(); at += 100) {
           x.pause(120ms);
           x.send(all.substr(at, 100));
         }
       }},
      {"/moved",
       [](auto& x) {
         // The 302 leads to /star-range, so /moved ends the same way: 100 bytes on disk and a
         // total of 0.
         x.send(
             testkit::HttpServer::head("HTTP/1.1 302 Found", {{"Location", "/star-range"}, {"Content-Length", "0"}}));
       }},
      {"/early-hints",
       [](auto& x) {
         // The interim 103 must be skipped so the 200 that follows is read as the real answer.
         x.send(testkit::HttpServer::head("HTTP/1.1 103 Early Hints", {{"Link", "</style.css>; rel=preload"}}));
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", "100"}}));
         x.send(sent_file(100));
       }},
      {"/cut",
       [](auto& x) {
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", "5000"}}));
         x.send(sent_file(1000));
       }},
      {"/custom-404",
       [](auto& x) {
         // The expected error says "Not Found", so the status text is built from the code, not
         // from the server's reason phrase.
         x.send(testkit::HttpServer::head("HTTP/1.1 404 Gone Fishing", {{"Content-Length", "0"}}));
       }},
      {"/unknown-code",
       [](auto& x) {
         x.send(testkit::HttpServer::head("HTTP/1.1 599 Whatever", {{"Content-Length", "0"}}));
       }},
      {"/silent-head", [](auto& x) { x.pause(3s); }},
      {"/silent-body",
       [this](auto& x) {
         // Ranged requests get the rest of the body, so a later restart can complete.
         if (!x.request().range.empty()) return serve_ranged(x, body);
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", "5000"}}));
         x.send(body.substr(0, 1000));
         x.pause(3s);
       }},
      {"/trickle",
       [](auto& x) {
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", std::to_string(trickled.size())}}));
         for (std::size_t at = 0; at < trickled.size(); at += 8192) {
           x.send(trickled.substr(at, 8192));
           x.pause(250ms);
         }
       }},
      {"/ignores-range",
       [this](auto& x) {
         // A Range header is ignored: the answer is always a 200 with the whole body.
         x.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", "5000"}}));
         x.send(body);
       }},
  }};
};

TEST_F(FaultTransferTest, OddAnswersEndAsTheyShould) {
  struct Case {
    std::string route;
    std::string error;  // empty: Completed; a text ending in ": " is a prefix
    std::size_t size_on_disk;
    uint64_t total;
  };
  // total is 0 when no length is known (no length, "*" total, or a redirect to one), and 1000
  // where Content-Range understates the body.
  const std::vector<Case> cases{
      {"/no-length", "", 3000, 0},
      {"/star-range", "", 100, 0},
      {"/moved", "", 100, 0},
      {"/early-hints", "", 100, 100},
      {"/more-than-announced", "文件大小不匹配: 期望 1000 字节, 实际 2000 字节", 2000, 1000},
      {"/cut", "下载数据失败: ", 1000, 5000},
      {"/custom-404", "服务器返回错误状态: 404 Not Found", 0, 0},
      {"/unknown-code", "服务器返回错误状态: 599 <unknown status code>", 0, 0},
      {"/silent-head", "请求失败: no response head within 800 milliseconds", 0, 0},
      {"/silent-body", "下载数据失败: no body data received for 800 milliseconds", 1000, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    // The file name comes from the route, so "/cut" becomes cut.bin and each case writes its own
    // file.
    const std::string id = add(server.url(c.route), c.route.substr(1) + ".bin");
    const Json last = run_to_end(id);
    if (c.error.empty()) {
      EXPECT_EQ(last["status"], "Completed") << last.dump();
      EXPECT_EQ(last["progress"], 100.0);
    } else if (c.error.ends_with(": ")) {
      EXPECT_TRUE(error_of(last).starts_with(c.error)) << last.dump();
    } else {
      EXPECT_EQ(error_of(last), c.error) << last.dump();
    }
    EXPECT_EQ(last["total_bytes"], c.total);
    // Even failed runs leave error_message null; the text lives only in status.
    EXPECT_TRUE(last["error_message"].is_null());
    const std::string path = last["file_path"];
    // A file that was never created counts as 0 bytes.
    EXPECT_EQ(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0, c.size_on_disk);
  }
}

TEST_F(FaultTransferTest, HealthyTransferLongerThanEveryBoundRunsToItsEndWithAtMostOneUpdateASecond) {
  const std::string id = add(server.url("/trickle"));
  const auto started = std::chrono::steady_clock::now();
  const Json last = run_to_end(id);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  EXPECT_EQ(read_file(last["file_path"]), trickled);

  const auto events = app.events(id);
  // The four fixed events (Pending, Downloading, head, Completed) are subtracted, leaving the
  // progress updates. There must be at least two, and no more than one per elapsed second.
  const std::size_t updates = events.size() - 4;
  EXPECT_GE(updates, 2u);
  EXPECT_LE(double(updates), seconds);
  uint64_t previous = 0;
  // The updates sit between the head at index 2 and the final event. Each must show more bytes
  // than the previous one and a nonzero speed.
  for (std::size_t i = 3; i + 1 < events.size(); ++i) {
    EXPECT_GT(events[i]["downloaded_bytes"].get<uint64_t>(), previous);
    EXPECT_GT(events[i]["speed"].get<uint64_t>(), 0u);
    // progress must equal downloaded_bytes / total * 100, computed the same way in doubles.
    EXPECT_EQ(events[i]["progress"], events[i]["downloaded_bytes"].get<double>() / double(trickled.size()) * 100);
    previous = events[i]["downloaded_bytes"];
  }
}

TEST_F(FaultTransferTest, MoreBytesThanAnnouncedShowProgressAboveOneHundred) {
  const std::string id = add(server.url("/more-than-announced"));
  run_to_end(id);
  bool above = false;
  // 2000 bytes against an announced 1000 lets progress climb as far as 200.
  for (const auto& e : app.events(id)) above = above || (e["progress"].is_number() && e["progress"] > 100.0);
  EXPECT_TRUE(above);
}

TEST_F(FaultTransferTest, BodyFailureSetsTheSameErrorTwiceAndLogsIt) {
  testing::internal::CaptureStdout();
  const std::string id = add(server.url("/cut"));
  const std::string message = error_of(run_to_end(id));
  // The failing event is emitted twice, and the second can arrive after run_to_end returns, hence
  // the wait for five events.
  app.wait_for_count(id, 5, 2s);
  const std::string log = testing::internal::GetCapturedStdout();
  const auto events = app.events(id);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[3], events[4]);
  EXPECT_NE(log.find("❌ " + message + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("下载失败: " + message + "\n"), std::string::npos) << log;
}

TEST_F(FaultTransferTest, RestartAfterSilenceContinuesFromTheBytesWritten) {
  const std::string id = add(server.url("/silent-body"));
  // The first run fails after 1000 bytes of silence. The restart asks for bytes=1000- and
  // completes the file.
  ASSERT_TRUE(error_of(run_to_end(id)).starts_with("下载数据失败: "));
  const Json last = run_to_end(id);
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  EXPECT_EQ(server.requests().back().range, "bytes=1000-");
  EXPECT_EQ(read_file(last["file_path"]), body);
}

TEST_F(FaultTransferTest, WholeFileAnswerToARangeRequestStartsTheFileAgain) {
  const std::string id = add(server.url("/ignores-range"));
  const std::string path = manager->get_tasks().front().file_path;
  // 1000 'Z' bytes make the task ask for a range, but the whole-file 200 answer must reset the
  // count to 0 and rewrite the file from the start.
  write_file(path, std::string(1000, 'Z'));
  const Json last = run_to_end(id);
  ASSERT_EQ(last["status"], "Completed") << last.dump();
  EXPECT_EQ(server.requests().back().range, "bytes=1000-");
  EXPECT_EQ(app.events(id)[2]["downloaded_bytes"], 0);
  EXPECT_EQ(read_file(path), body);
}

TEST_F(FaultTransferTest, NoServerAndNoFolderFailAtTheirSteps) {
  const LoopbackPort closed;
  const std::string refused = add("http://127.0.0.1:" + std::to_string(closed.port()) + "/a.bin");
  // A refused connection fails at the request step.
  EXPECT_TRUE(error_of(run_to_end(refused)).starts_with("请求失败: ")) << app.events(refused).back().dump();

  const std::string unsupported = add("file:///etc/hostname");
  // A file: URL also fails at the request step and writes nothing into the save folder.
  EXPECT_TRUE(error_of(run_to_end(unsupported)).starts_with("请求失败: "));
  EXPECT_FALSE(std::filesystem::exists(dir / "hostname"));

  auto reply = call(
      "add_download_task",
      {{"url", server.url("/no-length")}, {"fileNameDown", ""}, {"userinfo", nullptr}, {"saveDir", dir / "absent"}});
  // Registration succeeds even with a missing save folder. The failure comes only when the file is
  // opened, with the system's error text.
  ASSERT_TRUE(reply);
  EXPECT_EQ(error_of(run_to_end(reply.value())), "打开文件失败: No such file or directory");
}
