/*
 * Binary whole-file write and read helpers, plus a position-dependent byte pattern, for the
 * download tests.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "kit/temp_dir.hpp"

using testkit::TempDir;

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ from position to position, so a misplaced range shows.
inline std::string pattern_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  // For example, i=0 gives 'a' and i=1 gives 'h'. The i / 251 term shifts the cycle every 251
  // bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = char('a' + (i * 7 + i / 251) % 26);
  return bytes;
}
