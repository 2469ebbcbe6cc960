/*
 * Checks how a DownloadTask and its DownloadStatus become ordered JSON and how set_status changes
 * other fields, then checks the text support::rfc3339_local gives for fixed instants under several
 * TZ settings. The JSON tests compare dumps of nlohmann::ordered_json, so key order is asserted as
 * well as values. The Rfc3339 fixture sets TZ per case, and its destructor unsets it so the zone
 * does not carry into later tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "downloads/download_task.hpp"
#include "support/rfc3339.hpp"

using downloads::DownloadStatus;
using downloads::DownloadTask;
using Json = nlohmann::ordered_json;

// Only the five string fields are filled. Every other key must come out at its default: byte
// counts and speed 0, progress 0.0, times and optional texts null, and status the bare string
// "Pending".
TEST(DownloadTaskJson, FreshTaskHasTheSixteenKeysInOrderWithItsInitialValues) {
  DownloadTask task;
  task.id = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
  task.url = "http://127.0.0.1/a.zip";
  task.file_path = "/tmp/a.zip";
  task.file_name = "a.zip";
  task.final_file_name_actual = "a.zip";
  const Json json = task.to_json();

  std::vector<std::string> keys;
  // Keys are collected in iteration order, which ordered_json keeps as to_json inserted them, so
  // this pins the sequence and not just the set.
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "url", "file_path", "file_name", "total_bytes", "final_file_name_actual",
                                      "downloaded_bytes", "speed", "progress", "status", "start_time", "end_time",
                                      "error_message", "supports_resume", "content_type", "userinfo"}));
  // progress dumps as 0.0 while total_bytes, downloaded_bytes and speed dump as 0, so progress is
  // the one floating value among them.
  EXPECT_EQ(json.dump(),
            R"({"id":"1b4e28ba-2fa1-41d2-883f-0016d3cca427","url":"http://127.0.0.1/a.zip","file_path":"/tmp/a.zip",)"
            R"("file_name":"a.zip","total_bytes":0,"final_file_name_actual":"a.zip","downloaded_bytes":0,"speed":0,)"
            R"("progress":0.0,"status":"Pending","start_time":null,"end_time":null,"error_message":null,)"
            R"("supports_resume":false,"content_type":null,"userinfo":null})");
}

TEST(DownloadTaskJson, StatusForms) {
  // Five statuses serialize as bare strings. Only an error becomes an object, with a single
  // "Error" key holding its message.
  const std::vector<std::pair<DownloadStatus, Json>> cases{
      {DownloadStatus::pending(), "Pending"},
      {DownloadStatus::downloading(), "Downloading"},
      {DownloadStatus::paused(), "Paused"},
      {DownloadStatus::completed(), "Completed"},
      {DownloadStatus::cancelled(), "Cancelled"},
      {DownloadStatus::error("下载数据失败: x"), Json{{"Error", "下载数据失败: x"}}},
  };
  for (const auto& [status, json] : cases) EXPECT_EQ(status.to_json(), json) << json;
}

TEST(DownloadTaskJson, FailedTaskKeepsItsMessageInsideStatusOnly) {
  // An error status keeps its text inside status only. error_message stays null, and unlike
  // completion the error stamps no end_time.
  DownloadTask task;
  task.set_status(DownloadStatus::error("请求失败: refused"));
  const Json json = task.to_json();
  EXPECT_EQ(json["status"], (Json{{"Error", "请求失败: refused"}}));
  EXPECT_TRUE(json["error_message"].is_null());
  EXPECT_TRUE(json["end_time"].is_null());
}

TEST(DownloadTaskJson, ValuesAreWrittenAsStored) {
  DownloadTask task;
  task.userinfo = Json{{"nick", "shop:1"}, {"type", "tb"}, {"seller_id", 7}};
  // Nothing is clamped: 200 comes back as 200.0. A NaN progress must appear as JSON null, not as a
  // number.
  task.progress = 200;
  EXPECT_EQ(task.to_json()["userinfo"].dump(), R"({"nick":"shop:1","type":"tb","seller_id":7})");
  EXPECT_EQ(task.to_json()["progress"], 200.0);
  task.progress = std::nan("");
  EXPECT_TRUE(task.to_json()["progress"].is_null());
}

TEST(DownloadTaskJson, CompletedStampsEndTimeAndFullProgressOtherStatusesTouchNothingElse) {
  DownloadTask task;
  // Paused leaves progress at 40 and end_time empty. Completed forces progress to 100 and stamps
  // end_time, and a later Cancelled keeps both as they were.
  task.progress = 40;
  task.set_status(DownloadStatus::paused());
  EXPECT_EQ(task.progress, 40);
  EXPECT_FALSE(task.end_time);
  task.set_status(DownloadStatus::completed());
  EXPECT_EQ(task.progress, 100);
  ASSERT_TRUE(task.end_time);
  const std::string stamped = *task.end_time;
  task.set_status(DownloadStatus::cancelled());
  EXPECT_EQ(task.end_time, stamped);
  EXPECT_EQ(task.progress, 100);
}

// use_zone sets TZ and calls tzset so the local-time conversion sees the new zone at once; the
// destructor undoes this after each test.
class Rfc3339 : public ::testing::Test {
 protected:
  void use_zone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~Rfc3339() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(Rfc3339, FewestFractionDigitsAndTheLocalOffset) {
  using namespace std::chrono;
  // base is 2026-05-04 01:30:12 UTC. POSIX "UTC-8" means eight hours east of UTC, so it prints
  // 09:30:12+08:00.
  const auto base = sys_days{year{2026} / 5 / 4} + hours(1) + minutes(30) + seconds(12);
  struct Case {
    const char* zone;
    nanoseconds fraction;
    const char* text;
  };
  // The fraction takes the fewest of 0, 3, 6 or 9 digits that hold it exactly: 345 ms gives .345,
  // 100 ms gives .100 rather than .1, and 1 ns needs all nine. "<-0330>3:30" is three and a half
  // hours west, so 01:30:12 becomes 22:00:12 on the previous day.
  const std::vector<Case> cases{
      {"UTC-8", nanoseconds(0), "2026-05-04T09:30:12+08:00"},
      {"UTC-8", milliseconds(345), "2026-05-04T09:30:12.345+08:00"},
      {"UTC-8", microseconds(345678), "2026-05-04T09:30:12.345678+08:00"},
      {"UTC-8", nanoseconds(345678901), "2026-05-04T09:30:12.345678901+08:00"},
      {"UTC-8", nanoseconds(1), "2026-05-04T09:30:12.000000001+08:00"},
      {"UTC-8", milliseconds(100), "2026-05-04T09:30:12.100+08:00"},
      {"UTC0", nanoseconds(0), "2026-05-04T01:30:12+00:00"},
      {"<-0330>3:30", microseconds(10), "2026-05-03T22:00:12.000010-03:30"},
  };
  for (const auto& c : cases) {
    use_zone(c.zone);
    // time_point_cast brings the nanosecond sum to system_clock's own duration, the type
    // rfc3339_local takes.
    EXPECT_EQ(support::rfc3339_local(time_point_cast<system_clock::duration>(base + c.fraction)), c.text);
  }
}

TEST_F(Rfc3339, BeforeTheEpochTheFractionCountsForward) {
  using namespace std::chrono;
  use_zone("UTC0");
  // -1500 ms lies half a second after 23:59:58. The whole second is floored toward the past, and
  // the .500 fraction counts forward from it.
  EXPECT_EQ(support::rfc3339_local(system_clock::time_point(milliseconds(-1500))), "1969-12-31T23:59:58.500+00:00");
}
