/*
 * Formats a byte count in steps of 1024 with one decimal: 1536 becomes "1.5 KB", 1023 stays
 * "1023.0 B", and anything past PB stays in PB with a larger number.
 */
#include "downloads/format_size.hpp"

#include <array>
#include <cstdio>

namespace downloads {

std::string format_size(uint64_t bytes) {
  static constexpr std::array<const char*, 6> units{"B", "KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  if (bytes >= 1024) {
    value /= 1024;
    unit = 1;
    while (value >= 1024 && unit + 1 < units.size()) {
      value /= 1024;
      ++unit;
    }
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace downloads
