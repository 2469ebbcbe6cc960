/*
 * Writes whole lines to standard output or standard error under one shared mutex, and flushes each
 * line so it appears at once.
 */
#include "support/log.hpp"

#include <cstdio>
#include <mutex>

namespace support {
namespace {

std::mutex output_mutex;

void write_line(std::FILE* stream, std::string_view text) {
  std::lock_guard lock(output_mutex);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace

void log_line(std::string_view text) { write_line(stdout, text); }

void log_error_line(std::string_view text) { write_line(stderr, text); }

}  // namespace support
