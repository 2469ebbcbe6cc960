/*
 * Calls the zip command handlers through the command table, each with a fresh runtime, a fake app
 * and shared state holding a DownloadManager. Checks that a successful handler answers its report
 * text as a JSON string and that a failure answers the error text.
 */
#include "downloads/zip/commands.hpp"

#include "downloads/download_manager.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "kit/await.hpp"
#include "kit/fake_app.hpp"
#include "support/runtime.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
using Json = nlohmann::ordered_json;

// Finds a handler row by name in a table built once; an unknown name throws out_of_range, which
// fails the test.
const support::CommandRow& row(const std::string& name) {
  static const auto rows = zip::commands();
  for (const auto& command : rows)
    if (command.name == name) return command;
  throw std::out_of_range(name);
}

support::CommandReply call(const std::string& name, Json args) {
  support::Runtime runtime(2);
  testkit::FakeApp app;
  support::SharedState state;
  state.put(std::make_shared<downloads::DownloadManager>(app));
  // The handler's console output is captured and dropped, while testkit::run waits for the task
  // and returns its reply.
  testing::internal::CaptureStdout();
  support::CommandReply reply =
      testkit::run(runtime, row(name).task(std::move(args), support::CommandContext{app, state}));
  testing::internal::GetCapturedStdout();
  return reply;
}

TEST(ZipCommands, handlers_answer_the_report_as_a_json_string_or_the_error_text) {
  TempDir dir;
  ZipWriter writer;
  writer.add(stored_entry("x.txt", "x"));
  write_file(dir.path() / "a.zip", writer.finish());

  auto extracted =
      call("extract_zip_file",
           {{"zipPath", dir / "a.zip"}, {"extractTo", dir / "out"}, {"overwrite", false}, {"createSubdir", true}});
  ASSERT_TRUE(extracted) << extracted.error();
  EXPECT_EQ(extracted.value(), Json("✅ 解压完成！解压 1 个文件，跳过 0 个文件"));

  auto batch = call("extract_all_zips_in_folder", {{"folderPath", dir.path().string()},
                                                   {"extractTo", dir / "all"},
                                                   {"recursive", false},
                                                   {"deleteAfterExtract", false}});
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(batch.value(), Json("批量解压完成！成功: 1 个，失败: 0 个\n解压目录: " + (dir / "all")));

  auto refused = call("download_and_extract", {{"url", "not a url"},
                                               {"downloadDir", dir / "d"},
                                               {"extractTo", dir / "e"},
                                               {"deleteZipAfterExtract", true},
                                               {"overwriteFiles", false}});
  ASSERT_FALSE(refused);
  // rfind at position 0 checks only the prefix, so any download error text after it passes.
  EXPECT_EQ(refused.error().rfind("下载失败: ", 0), 0u);
}

}  // namespace
