#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.hpp"
#include "fuzz_one_input.hpp"

namespace {

// Every input the fuzzer was seeded with or found stays a regression case.
TEST(FuzzCorpus, every_input_runs_to_its_end) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ZIP_TEST_SOURCE_DIR "/corpus")) {
    std::string bytes = ziptest::read_file(entry.path());
    SCOPED_TRACE(entry.path().filename().string());
    ziptest::fuzz_one_input(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
