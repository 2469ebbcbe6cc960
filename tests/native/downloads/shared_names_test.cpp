/*
 * Exercises how the download manager picks file names when tasks share one name in one folder:
 * concurrent adds, repeated retries of a failing download, and which existing task keeps a name
 * against a newcomer for another address. A local HttpServer serves a 600-byte patterned body on
 * several routes: whole or ranged, cut halfway, cut only on the first request, or 404 until a flag
 * is set. wait_for_end_after scans the app's event log from an index the caller holds, so each
 * worker thread reads only events past those it has already passed.
 */
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "download_fixture.hpp"
#include "kit/http_server.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// An Error status is the object {"Error": text}, and every other status is a string, so an empty
// result means the event is not an error.
std::string error_of(const Json& event) {
  return event["status"].is_object() ? event["status"]["Error"].get<std::string>() : "";
}

// What a real server does with a range: the rest as a 206, or 416 when it starts at or past the end.
void serve_ranged(testkit::HttpServer::Exchange& exchange, const std::string& body) {
  using testkit::HttpServer;
  const std::string& range = exchange.request().range;
  const std::string total = std::to_string(body.size());
  if (range.empty()) {
    exchange.send(HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", total}}));
    exchange.send(body);
    return;
  }
  // Expects the request form "bytes=N-": the six characters of "bytes=" are skipped, and stoul
  // reads N and stops at the '-'.
  const std::size_t from = std::stoul(range.substr(6));
  if (from >= body.size()) {
    exchange.send(HttpServer::head("HTTP/1.1 416 Range Not Satisfiable",
                                   {{"Content-Range", "bytes */" + total}, {"Content-Length", "0"}}));
    return;
  }
  // For example, from=300 gives Content-Range "bytes 300-599/600" and Content-Length 300, followed
  // by the last 300 bytes.
  exchange.send(HttpServer::head(
      "HTTP/1.1 206 Partial Content",
      {{"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" + total},
       {"Content-Length", std::to_string(body.size() - from)}}));
  exchange.send(body.substr(from));
}

}  // namespace

class SharedNamesTest : public DownloadFixture {
 protected:
  SharedNamesTest() : DownloadFixture(relaxed_limits) {}

  // The first event after `seen` that shows the task ended; `seen` moves past what was read.
  Json wait_for_end_after(const std::string& id, std::size_t& seen, std::chrono::milliseconds limit = 20s) {
    Json found;
    app.wait_until(
        [&](const testkit::FakeApp::Events& all) {
          // The loop stops at the first matching end, but ++seen still runs, so seen ends just
          // past it and the thread's next call starts after that event. Events of other tasks are
          // skipped but still counted.
          for (; seen < all.size() && found.is_null(); ++seen) {
            const Json& e = all[seen].second;
            if (all[seen].first == "download-progress" && e["id"] == id &&
                (e["status"] == "Completed" || e["status"].is_object()))
              found = e;
          }
          // True ends wait_until. On timeout found stays null, and the caller turns that into an
          // error entry.
          return !found.is_null();
        },
        limit);
    return found;
  }

  std::string add_to(const std::string& folder, const std::string& url, const std::string& name) {
    // Unlike the fixture's add, this names saveDir explicitly, so each case can work in its own
    // folder.
    auto reply =
        call("add_download_task", {{"url", url}, {"fileNameDown", name}, {"userinfo", nullptr}, {"saveDir", folder}});
    EXPECT_TRUE(reply) << (reply ? "" : reply.error());
    // A failed add yields an empty id after the expectation has reported it, which lets the case
    // go on.
    return reply ? reply.value().get<std::string>() : "";
  }

  // Half the body under a length for all of it, then the connection closes.
  void cut(testkit::HttpServer::Exchange& exchange) {
    // Content-Length promises all 600 bytes, but only the first 300 follow, so the client sees a
    // short body and leaves a 300-byte partial file.
    exchange.send(testkit::HttpServer::head("HTTP/1.1 200 OK", {{"Content-Length", std::to_string(body.size())}}));
    exchange.send(body.substr(0, body.size() / 2));
  }

  std::string body = pattern_bytes(600);
  // Written by the test thread and read inside the server's handler, hence atomic.
  std::atomic<bool> archive_ready{false};
  testkit::HttpServer server{{
      {"/order.zip", [this](auto& x) { serve_ranged(x, body); }},
      {"/cut.zip", [this](auto& x) { cut(x); }},
      {"/cut-once.zip", [this](auto& x) { x.request().range.empty() ? cut(x) : serve_ranged(x, body); }},
      {"/flaky.zip",
       [this](auto& x) {
         // Once archive_ready is set, this route behaves like /order.zip, ranges included. Before
         // that every request gets a 404 with an empty body.
         if (archive_ready) return serve_ranged(x, body);
         x.send(testkit::HttpServer::head("HTTP/1.1 404 Not Found", {{"Content-Length", "0"}}));
       }},
  }};
};

// Twenty sellers' worth of adds at once, each name shared by ten adds in a row, so tasks of one name
// complete while others of that name are being added.
TEST_F(SharedNamesTest, ManySimultaneousAddsNeverShareAFileNorAskPastItsEnd) {
  // i / 10 % 50 gives adds 0–9 the name order-0, 10–19 order-1, up to 490–499 order-49, and then
  // 500 wraps back to order-0. Each name therefore comes up in four runs of ten adds.
  constexpr int adds = 2000, at_a_time = 20;
  // next hands out each index exactly once across all threads, and a thread stops as soon as it
  // draws 2000 or more.
  std::atomic<int> next{0};
  std::mutex mutex;
  std::vector<Json> ends;
  std::vector<std::thread> sellers;
  // Captures stdout only to keep two thousand adds' worth of manager logging out of the test
  // output.
  testing::internal::CaptureStdout();
  for (int s = 0; s < at_a_time; ++s) {
    sellers.emplace_back([&] {
      // seen is per thread, so each thread scans the shared log independently from its own
      // position.
      std::size_t seen = 0;
      for (int i = next++; i < adds; i = next++) {
        const std::string id = add(server.url("/order.zip"), "order-" + std::to_string(i / 10 % 50) + ".zip");
        // A failed add skips the wait and adds no entry to ends, so the size check below then
        // fails.
        if (id.empty()) continue;
        start(id);
        const Json end = wait_for_end_after(id, seen);
        std::lock_guard lock(mutex);
        // A timeout is stored as a made-up Error event, so it is counted in the failure tally like
        // any real error.
        ends.push_back(end.is_null() ? Json{{"id", id}, {"status", {{"Error", "no end in time"}}}} : end);
      }
    });
  }
  for (auto& seller : sellers) seller.join();
  testing::internal::GetCapturedStdout();

  ASSERT_EQ(ends.size(), std::size_t(adds));
  std::map<std::string, int> failures;
  // Failures are grouped by error text, so the message shows how many tasks ended with each text.
  for (const auto& end : ends)
    if (end["status"] != "Completed") ++failures[error_of(end)];
  EXPECT_TRUE(failures.empty()) << Json(failures).dump();

  std::set<std::string> paths;
  // One distinct file_path per add proves no two tasks shared a file, and each file must hold the
  // whole body.
  for (const auto& task : manager->get_tasks()) paths.insert(task.file_path);
  EXPECT_EQ(paths.size(), std::size_t(adds)) << "tasks sharing a file";
  for (const auto& path : paths) ASSERT_EQ(read_file(path), body) << path;
}

// A sweep queues an order whose archive is missing again every tick: each retry replaces the failed task.
TEST_F(SharedNamesTest, RetriesOfAFailingDownloadReplaceItsTaskAndNeverRunOutOfNames) {
  std::string previous;
  // All 150 adds use the same name. Each must replace the failed task left by the previous round,
  // so the table stays at one task and the name stays order.zip instead of gaining suffixes.
  for (int retry = 0; retry < 150; ++retry) {
    const std::string id = add(server.url("/flaky.zip"), "order.zip");
    ASSERT_FALSE(id.empty()) << "retry " << retry;
    ASSERT_EQ(error_of(run_to_end(id)), "服务器返回错误状态: 404 Not Found") << "retry " << retry;
    ASSERT_EQ(manager->get_tasks().size(), 1u) << "retry " << retry;
    ASSERT_EQ(manager->get_tasks().front().final_file_name_actual, "order.zip") << "retry " << retry;
    previous = id;
  }
  // The last failed task is cancelled, so the next add meets a cancelled task rather than a failed
  // one.
  ASSERT_TRUE(call("cancel_download", {{"taskId", previous}}));

  archive_ready = true;
  const std::string id = add(server.url("/flaky.zip"), "order.zip");  // a cancelled one is replaced as well
  // The replaced task is gone from the table, so starting it by its old id fails as unknown.
  EXPECT_EQ(call("start_download", {{"taskId", previous}}).error(), "任务不存在");
  EXPECT_EQ(run_to_end(id)["status"], "Completed");
  EXPECT_EQ(read_file(dir / "order.zip"), body);
  EXPECT_EQ(manager->get_tasks().size(), 1u);
}

// A retry continues the file its failed task left instead of leaving it and taking a new name.
TEST_F(SharedNamesTest, ARetryContinuesTheFileItsFailedTaskLeft) {
  // The first request has no Range header, so /cut-once cuts it and leaves 300 of the 600 bytes on
  // disk.
  const std::string failed = add(server.url("/cut-once.zip"), "order.zip");
  ASSERT_TRUE(error_of(run_to_end(failed)).starts_with("下载数据失败: "));
  ASSERT_EQ(std::filesystem::file_size(dir / "order.zip"), body.size() / 2);
  const std::string retry = add(server.url("/cut-once.zip"), "order.zip");
  EXPECT_EQ(run_to_end(retry)["status"], "Completed");
  // The retry asks from byte 300, which serve_ranged answers with a 206 for the rest.
  EXPECT_EQ(server.requests().back().range, "bytes=" + std::to_string(body.size() / 2) + "-");
  EXPECT_EQ(read_file(dir / "order.zip"), body);
  // No suffixed copy appears: the retry took over the failed task's name and file.
  EXPECT_FALSE(std::filesystem::exists(dir / "order(1).zip"));
  EXPECT_EQ(manager->get_tasks().size(), 1u);
}

// Who keeps a name from a download of another address: every task but one that failed or was cancelled
// without leaving its file and never looked finished; that one leaves the table once its name is taken.
TEST_F(SharedNamesTest, EveryTaskHoldsItsNameButOneThatEndedWithoutItsFile) {
  const auto cancel = [&](const std::string& id) { ASSERT_TRUE(call("cancel_download", {{"taskId", id}})); };
  const auto finish = [&](const std::string& id) { run_to_end(id); };
  // holder labels the case; route is what the holder downloads; bring puts the holder into its
  // state; gives_way says whether the newcomer gets a.zip and the holder leaves the table.
  struct Case {
    std::string holder;
    std::string route;
    std::function<void(const std::string& id, const std::string& path)> bring;
    bool gives_way;
  };
  // Only the two holders that ended with nothing written give way, /missing.zip being a route the
  // server does not list. A failed task that left its partial file, and a finished one whose file
  // is now gone, both keep the name.
  const std::vector<Case> cases{
      {"pending", "/order.zip", [](auto&, auto&) {}, false},
      {"paused", "/order.zip",
       [&](auto& id, auto&) {
         ASSERT_TRUE(call("pause_download", {{"taskId", id}}));
       },
       false},
      {"completed, its file since removed", "/order.zip",
       [&](auto& id, auto& path) {
         finish(id);
         std::filesystem::remove(path);
       },
       false},
      {"cancelled once completed, its file since removed", "/order.zip",
       [&](auto& id, auto& path) {
         finish(id);
         cancel(id);
         std::filesystem::remove(path);
       },
       false},
      {"failed, its partial file left", "/cut.zip", [&](auto& id, auto&) { finish(id); }, false},
      {"failed before writing", "/missing.zip", [&](auto& id, auto&) { finish(id); }, true},
      {"cancelled before writing", "/order.zip", [&](auto& id, auto&) { cancel(id); }, true},
  };
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.holder);
    // Each case gets its own numbered subfolder, so names from earlier cases cannot collide with
    // this one.
    const std::string folder = dir / std::to_string(n);
    std::filesystem::create_directory(folder);
    const std::string holder = add_to(folder, server.url(c.route), "a.zip");
    // The path lets bring remove the finished file in the cases that need it.
    c.bring(holder, folder + "/a.zip");

    // Same name, different address. The task is only added and never started, so /other.zip need
    // not exist on the server.
    const std::string other = add_to(folder, server.url("/other.zip"), "a.zip");
    std::map<std::string, std::string> names;
    for (const auto& task : manager->get_tasks()) names[task.id] = task.final_file_name_actual;
    // A holder that keeps a.zip pushes the newcomer to the first suffix, a(1).zip.
    EXPECT_EQ(names[other], c.gives_way ? "a.zip" : "a(1).zip");
    EXPECT_EQ(names.contains(holder), !c.gives_way);
    if (c.gives_way) {
      EXPECT_EQ(call("start_download", {{"taskId", holder}}).error(), "任务不存在");
    }
    // Every remaining task is deleted, so the next case starts with an empty table.
    for (const auto& [id, name] : names) await(manager->delete_task(id));
  }
}
