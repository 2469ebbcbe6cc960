// Adds the given URLs together, then starts them together, through DownloadManager into a folder, and
// prints, on one line:
// seconds=<wall time to the last completion> rss_growth_kib=<peak resident growth> updates_per_second=<most
// progress events of one task per second> failed=<tasks not Completed>
#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "downloads/download_manager.hpp"
#include "support/runtime.hpp"

namespace {

using Json = nlohmann::ordered_json;

// Counts progress events per task and wakes the driver when a task ends.
class CountingApp : public support::AppHandle {
 public:
  support::AppWindow* window(const std::string&) override { return nullptr; }
  bool emit(const std::string&, const Json& task) override {
    std::lock_guard lock(mutex_);
    const std::string id = task["id"];
    ++events_[id];
    if (task["status"] == "Completed" || task["status"].is_object()) {
      ended_[id] = task["status"] == "Completed";
      changed_.notify_all();
    }
    return true;
  }

  void wait_until_ended(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_.size() >= count; });
  }

  std::size_t most_events() const {
    std::lock_guard lock(mutex_);
    std::size_t most = 0;
    for (const auto& [id, n] : events_) most = std::max(most, n);
    return most;
  }

  std::size_t failed() const {
    std::lock_guard lock(mutex_);
    std::size_t failed = 0;
    for (const auto& [id, ok] : ended_) failed += ok ? 0 : 1;
    return failed;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::size_t> events_;
  std::map<std::string, bool> ended_;
};

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

// Runs every piece of work at once on the runtime and waits for all of them, as a page does when
// the seller starts several downloads together.
template <class T>
std::vector<T> all_at_once(support::Runtime& runtime, std::vector<asio::awaitable<T>> works) {
  auto carried = [](asio::awaitable<T> w) -> asio::awaitable<std::optional<T>> { co_return co_await std::move(w); };
  std::vector<std::future<std::optional<T>>> pending;
  for (auto& work : works)
    pending.push_back(asio::co_spawn(runtime.executor(), carried(std::move(work)), asio::use_future));
  std::vector<T> results;
  for (auto& p : pending) results.push_back(*p.get());
  return results;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SAVE_DIR URL...\n", argv[0]);
    return 2;
  }
  // Keep the transfers' own log lines out of the report.
  if (!std::freopen("/dev/null", "w", stdout)) return 2;

  support::Runtime runtime(4);
  CountingApp app;
  downloads::DownloadManager manager(app);
  const long rss_before = status_kib("VmRSS:");

  const auto started = std::chrono::steady_clock::now();
  std::vector<asio::awaitable<support::Result<std::string>>> adds;
  for (int i = 2; i < argc; ++i) adds.push_back(manager.add_download(argv[i], "", nullptr, argv[1]));
  std::vector<asio::awaitable<downloads::Done>> starts;
  for (auto& id : all_at_once(runtime, std::move(adds))) {
    if (!id) return 1;
    starts.push_back(manager.start_download(id.value()));
  }
  for (auto& started : all_at_once(runtime, std::move(starts)))
    if (!started) return 1;
  app.wait_until_ended(std::size_t(argc - 2));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long rss_growth = status_kib("VmHWM:") - rss_before;

  // Four of a task's events are not progress updates: added, started, head, completed.
  const double updates = double(app.most_events() > 4 ? app.most_events() - 4 : 0);
  std::fprintf(stderr, "seconds=%.3f rss_growth_kib=%ld updates_per_second=%.2f failed=%zu\n", seconds, rss_growth,
               updates / seconds, app.failed());
  return 0;
}
