/*
 * Exercises download_and_extract end to end against a local HttpServer. Its routes serve a good
 * archive, one with a bad entry, a damaged one, an HTML page, error statuses, a redirect and a
 * stalling reply. The fixture's fetch runs the whole command with a one-second no-data timeout and
 * keeps its console log. queue adds tasks to the same DownloadManager, so tests can check how the
 * command and queued tasks share file names in the download folder. Results are judged by the
 * report or error, the files left in the download and output folders, and the log text.
 */
#include "downloads/zip/download_and_extract.hpp"

#include <gtest/gtest.h>

#include "downloads/download_manager.hpp"
#include "fixtures.hpp"
#include "http_replies.hpp"
#include "kit/await.hpp"
#include "kit/eventually.hpp"
#include "kit/fake_app.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
namespace fs = std::filesystem;
using std::chrono::seconds;

// One directory entry and one deflated file, which the report counts as two extracted files.
std::string order_archive() {
  ZipWriter writer;
  writer.add(stored_entry("pictures/", ""));
  writer.add(deflate_entry("pictures/1.png", sample_content(40000)));
  return writer.finish();
}

// The second entry's CRC is wrong, so good.txt extracts and the report counts one error.
std::string archive_with_a_bad_entry() {
  RawEntry bad = stored_entry("bad.txt", "bad");
  bad.crc32 ^= 1;
  ZipWriter writer;
  writer.add(stored_entry("good.txt", "good"));
  writer.add(bad);
  return writer.finish();
}

// Replaces the first byte of the central directory signature, so opening the archive itself fails.
std::string damaged_archive() {
  std::string archive = order_archive();
  archive[archive.find("PK\x01\x02")] = 'X';
  return archive;
}

class DownloadAndExtract : public testing::Test {
 protected:
  // Downloads into dir/downloads and unpacks under dir/out with a one-second no-data timeout;
  // stdout goes into log for later checks.
  support::Result<std::string> fetch(const std::string& url, bool remove = true, bool overwrite = false) {
    testing::internal::CaptureStdout();
    auto outcome = zip::download_and_extract(url, dir / "downloads", dir / "out", remove, overwrite, tasks, seconds(1));
    log = testing::internal::GetCapturedStdout();
    return outcome;
  }

  // A task in the download folder, added and, when asked, run to its end.
  std::string queue(const std::string& url, const std::string& name, bool run = false) {
    testing::internal::CaptureStdout();
    // The task is only added here; it starts only when run is set.
    auto id = testkit::run(runtime, tasks.add_download(url, name, nullptr, dir / "downloads"));
    if (run && id) testkit::run(runtime, tasks.start_download(id.value()));
    // Waits up to ten seconds for the task to leave Pending and Downloading. queue returns the id,
    // or an empty string when adding failed.
    if (run && id) testkit::eventually([&] { return ended(id.value()); }, std::chrono::seconds(10));
    testing::internal::GetCapturedStdout();
    return id ? id.value() : "";
  }

  // An id missing from the list counts as not ended.
  bool ended(const std::string& id) {
    for (const auto& task : tasks.get_tasks())
      if (task.id == id)
        return task.status.kind() != downloads::DownloadStatus::Kind::Pending &&
               task.status.kind() != downloads::DownloadStatus::Kind::Downloading;
    return false;
  }

  std::vector<std::string> task_names() {
    std::vector<std::string> names;
    for (const auto& task : tasks.get_tasks()) names.push_back(task.final_file_name_actual);
    return names;
  }

  // Declared first so it is destroyed last, after the server and the manager that use its folders.
  // app must come before tasks, which is built from it.
  TempDir dir;
  std::string log;
  support::Runtime runtime{2};
  testkit::FakeApp app;
  downloads::DownloadManager tasks{app};
  // missing.zip has no route. The route with a query lets that exact address succeed while the log
  // is checked for its absence.
  HttpServer server{{
      {"/files/order.zip", body_reply(order_archive())},
      {"/files/order.zip?sig=s3cret&token=t0ken", body_reply(order_archive())},
      {"/files/mixed.zip", body_reply(archive_with_a_bad_entry())},
      {"/files/damaged.zip", body_reply(damaged_archive())},
      {"/files/page.html", body_reply("<html><body>sign in first</body></html>")},
      {"/files/gone.zip", status_reply(410, "Gone Away")},
      {"/files/", body_reply(order_archive())},
      {"/moved/order.zip", redirect_reply("/files/order.zip")},
      {"/files/stall.zip", stalling_reply(order_archive(), 100)},
      {"/later/order.zip", status_reply(404, "Not Found")},
  }};
};

TEST_F(DownloadAndExtract, downloads_unpacks_into_the_stem_and_deletes_the_archive) {
  // The log must show, in this order, the start with the address, the saved path and the start of
  // extraction.
  auto report = fetch(server.url("/files/order.zip"));
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report.value(), "下载并解压完成！\n✅ 解压完成！解压 2 个文件，跳过 0 个文件");
  EXPECT_EQ(read_file(dir.path() / "out" / "order" / "pictures" / "1.png"), sample_content(40000));
  EXPECT_FALSE(fs::exists(dir.path() / "downloads" / "order.zip"));
  // Built as text with a slash so it matches how the log spells the path.
  std::string archive = dir / "downloads";
  archive += "/order.zip";
  EXPECT_NE(log.find("🔄 开始下载并自动解压: " + server.url("/files/order.zip") + "\n✅ 文件下载完成: " + archive +
                     "\n📦 开始解压ZIP文件...\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\n🗑️ 已删除原始ZIP文件\n"), std::string::npos) << log;
  EXPECT_TRUE(fs::is_empty(dir.path() / "downloads"));  // no temporary file left behind
}

TEST_F(DownloadAndExtract, keeps_the_archive_when_asked) {
  // The redirect is followed to the same archive, and passing false keeps the saved copy byte for
  // byte.
  auto report = fetch(server.url("/moved/order.zip"), false);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order.zip"), order_archive());
}

// The seller's own file of the downloaded name is neither replaced nor deleted: the download
// takes the next free name, unpacks into its stem and only that file goes afterwards.
TEST_F(DownloadAndExtract, a_file_of_the_same_name_stays_and_the_download_takes_a_free_name) {
  fs::create_directories(dir.path() / "downloads");
  write_file(dir.path() / "downloads" / "order.zip", "the seller's own report");
  write_file(dir.path() / "downloads" / "order(1).zip", "and an older copy");
  auto report = fetch(server.url("/files/order.zip"));
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order.zip"), "the seller's own report");
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order(1).zip"), "and an older copy");
  // The download took order(2).zip, and deleting it after extraction leaves only the two older
  // files.
  EXPECT_FALSE(fs::exists(dir.path() / "downloads" / "order(2).zip"));
  EXPECT_EQ(read_file(dir.path() / "out" / "order(2)" / "pictures" / "1.png"), sample_content(40000));
  EXPECT_NE(log.find("✅ 文件下载完成: " + (dir / "downloads") + "/order(2).zip\n"), std::string::npos) << log;

  auto page = fetch(server.url("/files/page.html"));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "下载的文件不是ZIP格式: page.html");
  // The first page.html stays on disk after being refused, so the second download saves as
  // page(1).html and the error names that file.
  auto again = fetch(server.url("/files/page.html"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "下载的文件不是ZIP格式: page(1).html");
}

// A task queued for the name keeps it: the archive takes the next one, and the task later writes its own
// file whole. A task that failed before writing gives its name up, and a retry of it starts afresh.
TEST_F(DownloadAndExtract, never_takes_a_name_a_download_task_holds) {
  fs::create_directories(dir.path() / "downloads");
  // A queued, unstarted task holds order.zip, so the command saves order(1).zip instead.
  const std::string queued = queue(server.url("/files/order.zip"), "");
  auto report = fetch(server.url("/files/order.zip"), false);
  ASSERT_TRUE(report) << report.error();
  EXPECT_FALSE(fs::exists(dir.path() / "downloads" / "order.zip"));
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order(1).zip"), order_archive());
  EXPECT_TRUE(fs::exists(dir.path() / "out" / "order(1)" / "pictures" / "1.png"));
  testing::internal::CaptureStdout();
  // Starting the queued task now writes order.zip in full, because the command never touched that
  // name.
  testkit::run(runtime, tasks.start_download(queued));
  EXPECT_TRUE(testkit::eventually([&] { return ended(queued); }, std::chrono::seconds(10)));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(tasks.get_tasks().front().status, downloads::DownloadStatus::completed());
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order.zip"), order_archive());
  testkit::run(runtime, tasks.delete_task(queued));

  // Clears the name on disk so only the failed task could still claim order.zip.
  fs::remove(dir.path() / "downloads" / "order.zip");
  // /later/order.zip answers 404, so this task ends failed before writing anything.
  const std::string failed = queue(server.url("/later/order.zip"), "order.zip", true);
  ASSERT_TRUE(fetch(server.url("/files/order.zip"), false));
  EXPECT_EQ(read_file(dir.path() / "downloads" / "order.zip"), order_archive());
  // After the command takes order.zip, the failed task no longer appears in the list.
  EXPECT_TRUE(tasks.get_tasks().empty());
  // Queuing the same address again gets a new id. Since order.zip and order(1).zip both exist, the
  // new task is named order(2).zip.
  EXPECT_NE(queue(server.url("/later/order.zip"), "order.zip"), failed);
  EXPECT_EQ(task_names(), std::vector<std::string>{"order(2).zip"});
}

TEST_F(DownloadAndExtract, the_log_shows_the_address_without_its_query) {
  auto report = fetch(server.url("/files/order.zip?sig=s3cret&token=t0ken"));
  ASSERT_TRUE(report) << report.error();
  EXPECT_NE(log.find("🔄 开始下载并自动解压: " + server.url("/files/order.zip") + "\n"), std::string::npos) << log;
  // Neither query value may appear anywhere in the log.
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  EXPECT_EQ(log.find("t0ken"), std::string::npos) << log;
}

TEST_F(DownloadAndExtract, an_address_ending_in_a_slash_gets_a_generated_name) {
  auto report = fetch(server.url("/files/"), false);
  ASSERT_TRUE(report) << report.error();
  // Only the saved archive should be in the folder, since it is kept and nothing else was written.
  std::vector<fs::path> saved(fs::directory_iterator(dir.path() / "downloads"), fs::directory_iterator());
  ASSERT_EQ(saved.size(), 1u);
  std::string name = saved[0].filename().string();
  EXPECT_EQ(name.rfind("download_", 0), 0u) << name;
  // Output goes under the stem of whatever generated name was saved.
  EXPECT_TRUE(fs::exists(dir.path() / "out" / saved[0].stem() / "pictures" / "1.png"));
}

TEST_F(DownloadAndExtract, only_a_whole_extraction_deletes_the_archive) {
  auto mixed = fetch(server.url("/files/mixed.zip"));
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(
      mixed.value(),
      "下载并解压完成！\n⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个");
  EXPECT_TRUE(fs::exists(dir.path() / "downloads" / "mixed.zip"));  // the only copy of bad.txt
  EXPECT_EQ(read_file(dir.path() / "out" / "mixed" / "good.txt"), "good");
  EXPECT_FALSE(fs::exists(dir.path() / "out" / "mixed" / "bad.txt"));

  // A damaged archive fails the whole command with the open error, and the archive is kept.
  auto damaged = fetch(server.url("/files/damaged.zip"));
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(), "无效的ZIP文件格式: invalid central directory record 0");
  EXPECT_TRUE(fs::exists(dir.path() / "downloads" / "damaged.zip"));
}

TEST_F(DownloadAndExtract, failures_name_the_step_that_failed) {
  // With no route for missing.zip, the server's 404 comes back as the HTTP error text with its
  // reason phrase.
  auto missing = fetch(server.url("/files/missing.zip"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "HTTP错误: 404 Not Found");
  auto gone = fetch(server.url("/files/gone.zip"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "HTTP错误: 410 Gone Away");
  EXPECT_FALSE(fs::exists(dir.path() / "downloads"));  // made only after a 2xx answer

  auto page = fetch(server.url("/files/page.html"));
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "下载的文件不是ZIP格式: page.html");
  // A non-archive body is still saved under its own name before the command refuses it.
  EXPECT_EQ(read_file(dir.path() / "downloads" / "page.html"), "<html><body>sign in first</body></html>");

  // A refused connection, an unparsable address and a file: address all fail in the download step,
  // checked by prefix only.
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(closed_port()) + "/a.zip",
                                 std::string("not a url"), std::string("file:///etc/hostname")}) {
    auto failed = fetch(url);
    ASSERT_FALSE(failed) << url;
    EXPECT_EQ(failed.error().rfind("下载失败: ", 0), 0u) << failed.error();
  }
}

TEST_F(DownloadAndExtract, a_server_that_stops_sending_is_given_up_and_nothing_is_replaced) {
  fs::create_directories(dir.path() / "downloads");
  write_file(dir.path() / "downloads" / "stall.zip", "keep me");
  auto started = std::chrono::steady_clock::now();
  auto stalled = fetch(server.url("/files/stall.zip"));
  ASSERT_FALSE(stalled);
  // The one-second timeout ends the read, and the error begins with the read-failure prefix.
  EXPECT_EQ(stalled.error().rfind("读取数据失败: ", 0), 0u) << stalled.error();
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(10));  // the server would stay quiet for 20 s
  EXPECT_EQ(read_file(dir.path() / "downloads" / "stall.zip"), "keep me");
  // The existing stall.zip is untouched, and nothing partial is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "downloads"), fs::directory_iterator()), 1);

  SilentListener silent;  // takes the connection and never answers
  // A listener that accepts but never replies fails on the same timeout, and the error states its
  // one-second value.
  auto unanswered = fetch("http://127.0.0.1:" + std::to_string(silent.port()) + "/a.zip");
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error(), "下载失败: no data received for 1 s");
}

}  // namespace
