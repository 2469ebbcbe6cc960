/*
 * libFuzzer entry point that passes each input to fuzz_one_input.
 */
#include "fuzz_one_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  ziptest::fuzz_one_input(data, size);
  return 0;
}
