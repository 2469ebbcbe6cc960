#include "downloads/zip/commands.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>

#include "fixtures.hpp"
#include "support/runtime.hpp"
#include "zip_writer.hpp"

namespace {

using namespace ziptest;
using Json = nlohmann::ordered_json;

class QuietApp : public support::AppHandle {
 public:
  bool emit(const std::string&, const nlohmann::ordered_json&) override { return true; }
};

const support::CommandSpec& row(const std::string& name) {
  static const auto rows = zip::commands();
  for (const auto& command : rows)
    if (command.name == name) return command;
  throw std::out_of_range(name);
}

support::CommandReply call(const std::string& name, Json args) {
  support::Runtime runtime(2);
  QuietApp app;
  support::SharedState state;
  testing::internal::CaptureStdout();
  std::optional<support::CommandReply> reply;
  // g++ 12 destroys a temporary argument inside a co_await expression twice: the call is made first.
  auto handler = row(name).task;
  auto pending = handler(std::move(args), support::CommandContext{app, state});
  asio::co_spawn(
      runtime.executor(), [&]() -> asio::awaitable<void> { reply.emplace(co_await std::move(pending)); }, asio::use_future)
      .get();
  testing::internal::GetCapturedStdout();
  return *reply;
}

TEST(ZipCommands, rows_list_their_keys_in_order_with_the_defaults) {
  struct Key {
    std::string name;
    support::KeyKind kind;
    bool default_value;
  };
  using support::KeyKind;
  const std::pair<std::string, std::vector<Key>> expected[] = {
      {"extract_zip_file",
       {{"zipPath", KeyKind::Text, false}, {"extractTo", KeyKind::Text, false}, {"overwrite", KeyKind::OptionalBool, false},
        {"createSubdir", KeyKind::OptionalBool, true}}},
      {"download_and_extract",
       {{"url", KeyKind::Text, false}, {"downloadDir", KeyKind::Text, false}, {"extractTo", KeyKind::Text, false},
        {"deleteZipAfterExtract", KeyKind::OptionalBool, true}, {"overwriteFiles", KeyKind::OptionalBool, false}}},
      {"extract_all_zips_in_folder",
       {{"folderPath", KeyKind::Text, false}, {"extractTo", KeyKind::Text, false}, {"recursive", KeyKind::OptionalBool, false},
        {"deleteAfterExtract", KeyKind::OptionalBool, false}}},
  };
  ASSERT_EQ(zip::commands().size(), 3u);
  for (const auto& [name, keys] : expected) {
    const auto& command = row(name);
    EXPECT_EQ(command.mode, support::CommandMode::Task) << name;
    EXPECT_TRUE(static_cast<bool>(command.task)) << name;
    ASSERT_EQ(command.keys.size(), keys.size()) << name;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(command.keys[i].name, keys[i].name) << name;
      EXPECT_EQ(command.keys[i].kind, keys[i].kind) << name;
      EXPECT_EQ(command.keys[i].default_value, keys[i].default_value) << keys[i].name;
    }
  }
}

TEST(ZipCommands, handlers_answer_the_report_as_a_json_string_or_the_error_text) {
  TempDir dir;
  ZipWriter writer;
  writer.add(stored_entry("x.txt", "x"));
  write_file(dir.path() / "a.zip", writer.finish());

  auto extracted = call("extract_zip_file", {{"zipPath", dir / "a.zip"}, {"extractTo", dir / "out"}, {"overwrite", false}, {"createSubdir", true}});
  ASSERT_TRUE(extracted) << extracted.error();
  EXPECT_EQ(extracted.value(), Json("✅ 解压完成！解压 1 个文件，跳过 0 个文件"));

  auto batch = call("extract_all_zips_in_folder",
                    {{"folderPath", dir.path().string()}, {"extractTo", dir / "all"}, {"recursive", false}, {"deleteAfterExtract", false}});
  ASSERT_TRUE(batch) << batch.error();
  EXPECT_EQ(batch.value(), Json("批量解压完成！成功: 1 个，失败: 0 个\n解压目录: " + (dir / "all")));

  auto refused = call("download_and_extract", {{"url", "not a url"}, {"downloadDir", dir / "d"}, {"extractTo", dir / "e"},
                                               {"deleteZipAfterExtract", true}, {"overwriteFiles", false}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("下载失败: ", 0), 0u);
}

}  // namespace
