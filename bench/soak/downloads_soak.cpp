// Many small downloads through one DownloadManager, a few at a time, each task deleted once it has
// completed, as the front end's service does. Prints one line per checkpoint:
//   tasks=<done> rss_kib=<resident> heap_kib=<allocated and not freed> threads=<n> fds=<n> failed=<n>
//
//   downloads_soak SAVE_DIR URL TASKS AT_ONCE
#include <malloc.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "downloads/download_manager.hpp"
#include "support/runtime.hpp"

namespace {

using Json = nlohmann::ordered_json;

// Turns every event into its text, as the webview host does before it hands it to the pages, and wakes the
// driver when a task has ended.
class EndingApp : public support::AppHandle {
 public:
  support::AppWindow* window(const std::string&) override { return nullptr; }
  bool emit(const std::string&, const Json& task) override {
    const std::string text = task.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    bytes_ += text.size();
    if (task["status"] == "Completed" || task["status"].is_object()) {
      ended_[task["id"].get<std::string>()] = task["file_path"].get<std::string>();
      if (task["status"] != "Completed") {
        ++failed_;
        std::fprintf(stderr, "a download ended with %s\n", task["status"].dump().c_str());
      }
      changed_.notify_all();
    }
    return true;
  }

  // Waits for one of `running` to end, takes it out, and answers its id and file.
  std::pair<std::string, std::string> wait_for_one(std::set<std::string>& running) {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (auto it = running.begin(); it != running.end(); ++it) {
        if (const auto found = ended_.find(*it); found != ended_.end()) {
          auto ended = *found;
          ended_.erase(found);
          running.erase(it);
          return ended;
        }
      }
      changed_.wait(lock);
    }
  }

  std::size_t failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::string> ended_;
  std::size_t failed_ = 0;
  std::size_t bytes_ = 0;
};

long status_value(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return 0;
}

long open_descriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count - 1;  // the listing's own
}

template <class T>
T await(support::Runtime& runtime, asio::awaitable<T> work) {
  auto carried = [](asio::awaitable<T> w) -> asio::awaitable<std::optional<T>> { co_return co_await std::move(w); };
  return *asio::co_spawn(runtime.executor(), carried(std::move(work)), asio::use_future).get();
}

void checkpoint(std::size_t done, std::size_t failed) {
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(stderr, "tasks=%zu rss_kib=%ld heap_kib=%zu threads=%ld fds=%ld failed=%zu\n", done,
               status_value("VmRSS:"), (heap.uordblks + heap.hblkhd) / 1024, status_value("Threads:"),
               open_descriptors(), failed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SAVE_DIR URL TASKS AT_ONCE\n", argv[0]);
    return 2;
  }
  const std::string save_dir = argv[1], url = argv[2];
  const std::size_t tasks = std::stoul(argv[3]), at_once = std::stoul(argv[4]);
  // Keep the transfers' own log lines out of the report.
  if (!std::freopen("/dev/null", "w", stdout)) return 2;

  support::Runtime runtime(4);
  EndingApp app;
  downloads::DownloadManager manager(app);
  std::set<std::string> running;
  std::size_t started = 0, done = 0;
  // The same name every time: each finished file is removed, so only the tasks running at once need suffixes.
  const auto start_one = [&] {
    auto id = await(runtime, manager.add_download(url, "soak.bin", nullptr, save_dir));
    if (!id || !await(runtime, manager.start_download(id.value()))) std::exit(1);
    running.insert(id.value());
    ++started;
  };
  checkpoint(0, 0);
  while (done < tasks) {
    while (started < tasks && running.size() < at_once) start_one();
    const auto [id, path] = app.wait_for_one(running);
    if (!await(runtime, manager.delete_task(id))) return 1;
    std::filesystem::remove(path);
    ++done;
    if (done == 100 || done % 500 == 0 || done == tasks) checkpoint(done, app.failed());
  }
  return 0;
}
