#pragma once

#include <string_view>

namespace support {

// One diagnostic line on standard output; whole lines, never interleaved.
void log_line(std::string_view text);

// One diagnostic line on standard error.
void log_error_line(std::string_view text);

}  // namespace support
