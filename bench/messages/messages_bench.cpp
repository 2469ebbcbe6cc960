// Reads page messages of growing size the way the bridge does, on the calling thread, and prints
// per shape: megabytes, our best time, its milliseconds per megabyte, and the JSON library's own
// unordered parse of the same text (the peer) with the ratio. Flat ms/MB across sizes is linear.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/message_reading.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double best_ms(const std::function<void()>& work) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

std::string with_keys(std::size_t count) {
  std::string text = R"({"cmd":"greet","args":{"name":"x")";
  for (std::size_t i = 0; i < count; ++i) text += ",\"key" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}}";
}

// Many arrays, each as deep as a message may go.
std::string deep_arrays(std::size_t count) {
  const std::string one = std::string(250, '[') + "1" + std::string(250, ']');
  std::string text = R"({"cmd":"greet","args":{"name":"x","d":[)";
  for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + one;
  return text + "]}}";
}

void measure(const char* shape, const std::string& text) {
  const double megabytes = double(text.size()) / (1 << 20);
  bool read = true;
  const double ours = best_ms([&] { read = bool(platform::read_message(text)) && read; });
  const double peer = best_ms([&] { read = !nlohmann::json::parse(text).is_discarded() && read; });
  std::printf("%-18s %8.2f %10.2f %10.2f %10.2f %8.2f%s\n", shape, megabytes, ours, ours / megabytes, peer, ours / peer,
              read ? "" : "  (refused!)");
}

}  // namespace

int main() {
  // The first large message in a process also pays for the allocator growing its heap; a running
  // application has long done that, so it is done once here before anything is timed.
  (void)platform::read_message(with_keys(800000));
  std::printf("%-18s %8s %10s %10s %10s %8s\n", "message", "MB", "ours_ms", "ours_ms/MB", "peer_ms", "ours/peer");
  for (std::size_t keys : {50000, 200000, 800000}) measure(("keys " + std::to_string(keys)).c_str(), with_keys(keys));
  for (std::size_t arrays : {500, 2000, 8000})
    measure(("deep x " + std::to_string(arrays)).c_str(), deep_arrays(arrays));
  return 0;
}
