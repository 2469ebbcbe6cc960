/*
 * Fuzzer entry point: prints any disagreement between reader and library, then aborts.
 */
#include <cstdio>
#include <cstdlib>

#include "message_fuzz_one_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  if (auto fault = platformtest::fuzz_one_message(data, size)) {
    std::fprintf(stderr, "%s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
