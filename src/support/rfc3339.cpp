/*
 * Formats a time point as local wall-clock RFC 3339 text through localtime_r, with a trimmed
 * fraction and the zone offset from tm_gmtoff; rfc3339_local_now applies it to the current time.
 */
#include "support/rfc3339.hpp"

#include <cstdio>
#include <ctime>

namespace support {

std::string rfc3339_local(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(time.time_since_epoch());
  auto whole = duration_cast<seconds>(since_epoch);
  // duration_cast truncates toward zero, so for -1.5 s whole is -1 s; stepping back to -2 s keeps
  // nanos at 500000000 and never negative.
  if (whole > since_epoch) whole -= seconds(1);  // floor, also before 1970
  const long long nanos = (since_epoch - whole).count();

  const std::time_t t = static_cast<std::time_t>(whole.count());
  std::tm local{};
  localtime_r(&t, &local);

  char text[64];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  if (nanos % 1'000'000'000 != 0) {
    if (nanos % 1'000'000 == 0)
      n += std::snprintf(text + n, sizeof text - n, ".%03lld", nanos / 1'000'000);
    else if (nanos % 1'000 == 0)
      n += std::snprintf(text + n, sizeof text - n, ".%06lld", nanos / 1'000);
    else
      n += std::snprintf(text + n, sizeof text - n, ".%09lld", nanos);
  }
  // tm_gmtoff is in seconds east of UTC; e.g. -16200 gives -270 minutes, printed as -04:30.
  const long offset_minutes = local.tm_gmtoff / 60;
  const long magnitude = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  std::snprintf(text + n, sizeof text - n, "%c%02ld:%02ld", offset_minutes < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  return text;
}

std::string rfc3339_local_now() { return rfc3339_local(std::chrono::system_clock::now()); }

}  // namespace support
