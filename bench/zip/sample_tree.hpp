#pragma once

#include <cstdint>
#include <string>

namespace zipbench {

// Writes `count` files of `size` bytes each under `folder`, with a mix of text, runs, noise and
// long-distance repeats that compresses roughly like order pictures and documents do.
void write_sample_files(const std::string& folder, int count, std::uint64_t size, std::uint32_t seed);

}  // namespace zipbench
