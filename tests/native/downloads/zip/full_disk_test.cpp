// Writes that the disk refuses part-way: the process's file-size limit makes every write past it fail
// (EFBIG) after a short write up to it, as a disk that fills up would.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "downloads/download_manager.hpp"
#include "downloads/zip/download_and_extract.hpp"
#include "downloads/zip/extract_zip_file.hpp"
#include "fixtures.hpp"
#include "http_replies.hpp"
#include "kit/await.hpp"
#include "kit/eventually.hpp"
#include "kit/fake_app.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
namespace fs = std::filesystem;

// 64 KiB is below every large entry and download in these tests but above the small files, so only
// the large writes are cut short.
constexpr rlim_t kLimit = 64 * 1024;

// While it lives, no file of this process grows past kLimit bytes.
class FileSizeLimit {
 public:
  // If SIGXFSZ were not ignored, a write past the limit would end the process. Ignored, the write
  // fails with EFBIG, which is what the code under test must handle.
  FileSizeLimit() {
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // Only the soft limit is lowered, so the saved hard limit still allows it to be raised back.
    rlimit limit = saved_;
    limit.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The saved limit is restored on scope exit so that later tests, and the test framework's own
  // output, can grow files again.
  ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorting makes the comparison independent of directory order, and the exact list shows that no
  // temporary or partial file was left behind.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FullDisk, an_entry_the_disk_refuses_is_an_error_and_leaves_the_file_it_would_replace) {
  TempDir dir;
  // Both sides of the size at which entries are written on a second thread.
  for (std::size_t size : {std::size_t(200 * 1024), std::size_t(5 << 20)}) {
    SCOPED_TRACE(size);
    const fs::path out = dir.path() / ("out-" + std::to_string(size));
    fs::create_directories(out / "a");
    write_file(out / "a" / "big.bin", "the copy from the last run");
    // The archive is written before the limit is set, so only the extraction is constrained.
    write_file(dir.path() / "a.zip",
               archive_of({deflate_entry("big.bin", sample_content(size)), stored_entry("small.txt", "fits")}));
    support::Result<std::string> outcome = support::Result<std::string>::fail("");
    {
      FileSizeLimit limit;
      testing::internal::CaptureStdout();
      outcome = zip::extract_zip_file(dir / "a.zip", out.string(), true, true);
      // The captured log is discarded. The outcome alone is checked.
      testing::internal::GetCapturedStdout();
    }
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome.value(),
              "⚠️ 解压完成但有错误！解压 1 个文件，跳过 0 个文件，错误: 1 个");
    // Overwrite is on, yet the refused entry must leave the earlier file exactly as it was.
    EXPECT_TRUE(read_file(out / "a" / "big.bin") == "the copy from the last run");
    EXPECT_EQ(read_file(out / "a" / "small.txt"), "fits");
    EXPECT_EQ(names_in(out / "a"), (std::vector<std::string>{"big.bin", "small.txt"}));
  }
}

TEST(FullDisk, a_download_the_disk_refuses_fails_and_leaves_nothing) {
  TempDir dir;
  // The download body alone is over the limit, so saving the download fails before extraction
  // could start.
  const std::string body = archive_of({stored_entry("big.bin", sample_content(200 * 1024))});
  HttpServer server{{{"/files/order.zip", body_reply(body)}}};
  support::Runtime runtime{2};
  testkit::FakeApp app;
  downloads::DownloadManager tasks{app};
  support::Result<std::string> outcome = support::Result<std::string>::fail("");
  {
    FileSizeLimit limit;
    testing::internal::CaptureStdout();
    outcome = zip::download_and_extract(server.url("/files/order.zip"), dir / "downloads", dir / "out", true, false,
                                        tasks, std::chrono::seconds(5));
    testing::internal::GetCapturedStdout();
  }
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "保存文件失败: File too large");
  // The downloads folder exists but holds nothing, so the partly saved file was removed.
  EXPECT_TRUE(fs::is_empty(dir.path() / "downloads"));
  EXPECT_FALSE(fs::exists(dir.path() / "out"));
}

TEST(FullDisk, a_task_whose_file_the_disk_refuses_ends_in_error) {
  TempDir dir;
  HttpServer server{{{"/files/order.zip", body_reply(sample_content(200 * 1024))}}};
  support::Runtime runtime{2};
  testkit::FakeApp app;
  downloads::DownloadManager tasks{app};
  testing::internal::CaptureStdout();
  auto id = testkit::run(runtime, tasks.add_download(server.url("/files/order.zip"), "", nullptr, dir / "d"));
  fs::create_directories(dir.path() / "d");
  ASSERT_TRUE(id);
  std::optional<downloads::DownloadTask> last;
  {
    FileSizeLimit limit;
    ASSERT_TRUE(testkit::run(runtime, tasks.start_download(id.value())));
    // Polling runs while the limit is still in force. It stops once the task leaves Downloading,
    // or after 10 seconds.
    testkit::eventually(
        [&] {
          last = tasks.get_tasks().front();
          return last->status.kind() != downloads::DownloadStatus::Kind::Downloading;
        },
        std::chrono::seconds(10));
  }
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(last->status.kind(), downloads::DownloadStatus::Kind::Error);
  // The task's failure text appears under status.Error in its JSON form.
  EXPECT_EQ(last->to_json()["status"]["Error"], "写入文件失败: File too large");
}

}  // namespace
