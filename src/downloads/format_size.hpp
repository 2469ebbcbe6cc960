#pragma once

#include <cstdint>
#include <string>

namespace downloads {

// A byte count for log lines: one decimal and a unit from B to PB, e.g. "1.5 KB".
std::string format_size(uint64_t bytes);

}  // namespace downloads
