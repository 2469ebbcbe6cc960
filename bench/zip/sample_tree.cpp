/*
 * Writes `count` files named f0000.bin, f0001.bin and so on, each exactly `size` bytes, from a
 * seeded xorshift generator whose state runs on across files, so one seed always gives the same
 * tree. The bytes mix random runs, words, copies of earlier output and repeated single bytes.
 * write_sample_files generates in 1 MiB chunks and carries the last 64 KiB into the next chunk, so
 * copies can reach back across chunk boundaries.
 */
#include "sample_tree.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zipbench {
namespace {

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}

  // Appends about `size` bytes to `out`, which keeps the last 64 KiB for repeats.
  void fill(std::vector<char>& out, std::size_t size) {
    static const char* words[] = {"order ", "design ",     "picture ", "custom ", "\xE4\xB9\xB0\xE5\xAE\xB6 ",
                                  "\n",     "0123456789 ", "layer "};
    while (out.size() < size) {
      // One of five steps per pass: 48 random bytes, 12 table words, two chances of copying 8 to
      // 207 bytes from 1 to 65536 back (only past 4 KiB), or 1 to 64 copies of one byte; the last
      // step may overshoot `size`.
      switch (next() % 5) {
        case 0:
          for (int i = 0; i < 48; ++i) out.push_back(static_cast<char>(next()));
          break;
        case 1:
          for (int i = 0; i < 12; ++i)
            for (const char* w = words[next() % 8]; *w != '\0'; ++w) out.push_back(*w);
          break;
        case 2:
        case 3:
          if (out.size() > 4096) {
            std::size_t distance = 1 + next() % std::min<std::size_t>(out.size(), 65536);
            std::size_t length = 8 + next() % 200;
            // Copying byte by byte lets a copy overlap its own output, so a distance of 3 with a
            // length of 9 repeats three bytes three times.
            for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
          }
          break;
        default: out.insert(out.end(), 1 + next() % 64, static_cast<char>(next()));
      }
    }
  }

 private:
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t state_;
};

}  // namespace

void write_sample_files(const std::string& folder, int count, std::uint64_t size, std::uint32_t seed) {
  std::filesystem::create_directories(folder);
  Generator generator(seed);
  constexpr std::size_t kChunk = 1 << 20;
  constexpr std::size_t kKeep = 65536;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%04d.bin", i);
    std::FILE* file = std::fopen((folder + name).c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write sample file");
    std::vector<char> buffer;
    std::uint64_t left = size;
    std::size_t kept = 0;
    while (left > 0) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
      generator.fill(buffer, kept + want);
      // Only the chunk's new bytes after the carried ones are written. With kept 65536 and want
      // 1048576, the erase drops 1048576 bytes, leaving the last 64 KiB written; the resize then
      // discards any overshoot.
      std::fwrite(buffer.data() + kept, 1, want, file);
      left -= want;
      buffer.erase(buffer.begin(),
                   buffer.begin() + static_cast<std::ptrdiff_t>(kept + want - std::min(kKeep, kept + want)));
      buffer.resize(std::min(kKeep, buffer.size()));
      kept = buffer.size();
    }
    std::fclose(file);
  }
}

}  // namespace zipbench
