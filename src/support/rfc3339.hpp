#pragma once

#include <chrono>
#include <string>

namespace support {

// Local time with its UTC offset as ±hh:mm, e.g. 2026-05-04T09:30:12.345678+08:00. The seconds carry
// 3, 6 or 9 fraction digits, the fewest that show the time exactly, and none when it is a whole second.
std::string rfc3339_local(std::chrono::system_clock::time_point time);

std::string rfc3339_local_now();

}  // namespace support
