#include "support/url_for_log.hpp"

namespace support {

std::string url_for_log(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme_end = shown.find("://");
  if (scheme_end == std::string::npos) return shown;
  const std::size_t host_start = scheme_end + 3;
  const std::size_t authority_end = shown.find('/', host_start);
  const std::size_t at = shown.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end);
  if (at != std::string::npos && at >= host_start) shown.erase(host_start, at + 1 - host_start);
  return shown;
}

}  // namespace support
