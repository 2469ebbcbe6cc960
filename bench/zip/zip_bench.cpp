// Benchmark driver: makes the sample trees and the Zstandard archives, and times our extraction
// with its resident-memory growth. The `run` script beside it times the peers and prints ratios.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "downloads/zip/extract_zip_file.hpp"
#include "sample_tree.hpp"
#include "zstd_archive.hpp"

namespace {

// A line of /proc/self/status in KiB, e.g. "VmRSS" or "VmHWM".
long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

int usage() {
  std::cerr << "usage: zip_bench make-data DIR ENTRIES ENTRY_BYTES BIG_BYTES\n"
               "       zip_bench make-zstd FOLDER ARCHIVE\n"
               "       zip_bench extract ARCHIVE TARGET\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string mode = argv[1];
  if (mode == "make-data" && argc == 6) {
    std::string dir = argv[2];
    zipbench::write_sample_files(dir + "/many", std::stoi(argv[3]), std::stoull(argv[4]), 1);
    zipbench::write_sample_files(dir + "/big", 1, std::stoull(argv[5]), 2);
    return 0;
  }
  if (mode == "make-zstd" && argc == 4) {
    zipbench::write_zstd_archive(argv[2], argv[3]);
    return 0;
  }
  if (mode == "extract" && argc == 4) {
    // Extraction logs every archive; the benchmark prints only its own line.
    std::fflush(stdout);
    int report = ::dup(STDOUT_FILENO);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    long before = status_kib("VmRSS");
    auto started = std::chrono::steady_clock::now();
    auto outcome = zip::extract_zip_file(argv[2], argv[3], true, true);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    long growth = status_kib("VmHWM") - before;
    if (quiet == nullptr) return 1;
    if (!outcome || outcome.value().rfind("✅", 0) != 0) {
      std::cerr << (outcome ? outcome.value() : outcome.error()) << "\n";
      return 1;
    }
    ::dprintf(report, "%.3f %ld\n", seconds, growth);
    return 0;
  }
  return usage();
}
