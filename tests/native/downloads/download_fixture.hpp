#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "downloads/commands.hpp"
#include "downloads/download_manager.hpp"
#include "kit/await.hpp"
#include "recording_app.hpp"
#include "support/runtime.hpp"
#include "support/shared_state.hpp"
#include "temp_dir.hpp"

// A manager with short silence bounds, its shared state and commands, and a save folder of its own.
class DownloadFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  static constexpr downloads::TransferLimits short_limits{std::chrono::milliseconds(800),
                                                          std::chrono::milliseconds(800)};
  // For nginx, whose rate limit sends in bursts up to a second apart.
  static constexpr downloads::TransferLimits relaxed_limits{std::chrono::seconds(10), std::chrono::seconds(10)};

  explicit DownloadFixture(downloads::TransferLimits limits = short_limits)
      : manager(std::make_shared<downloads::DownloadManager>(app, limits)) {
    state.put(manager);
  }

  // Every transfer has ended before the runtime and the recording handle go.
  ~DownloadFixture() override {
    for (const auto& task : manager->get_tasks()) await(manager->delete_task(task.id));
  }

  template <class T>
  T await(asio::awaitable<T> work) {
    return testkit::run(runtime, std::move(work));
  }

  support::CommandReply call(const std::string& name, Json args) {
    for (const auto& row : downloads::commands())
      if (row.name == name) return await(row.task(std::move(args), support::CommandContext{app, state}));
    throw std::runtime_error("no row " + name);
  }

  std::string add(const std::string& url, const std::string& name = "") {
    auto reply = call("add_download_task",
                      {{"url", url}, {"fileNameDown", name}, {"userinfo", nullptr}, {"saveDir", dir.path().string()}});
    EXPECT_TRUE(reply) << (reply ? "" : reply.error());
    return reply ? reply.value().get<std::string>() : "";
  }

  void start(const std::string& id) {
    auto reply = call("start_download", {{"taskId", id}});
    ASSERT_TRUE(reply) << reply.error();
  }

  // Starts the task and answers its first event that shows it Completed or failed.
  Json run_to_end(const std::string& id) {
    start(id);
    return app.wait_for_end(id);
  }

  support::Runtime runtime{2};
  RecordingApp app;
  TempDir dir;
  support::SharedState state;
  std::shared_ptr<downloads::DownloadManager> manager;
};
