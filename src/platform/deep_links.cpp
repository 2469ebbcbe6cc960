/*
 * Scans the arguments after index 0 for a prefix of any scheme plus "://", tested as rfind at
 * position 0. Matches that are valid UTF-8 are kept once each, in argument order.
 */
#include "platform/deep_links.hpp"

#include "support/utf8.hpp"

namespace platform {

std::vector<std::string> deep_link_arguments(const std::vector<std::string>& args,
                                             const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (std::size_t i = 1; i < args.size(); ++i) {
    for (const auto& scheme : schemes) {
      if (args[i].rfind(scheme + "://", 0) == 0 && support::is_valid_utf8(args[i])) {
        links.push_back(args[i]);
        break;
      }
    }
  }
  return links;
}

}  // namespace platform
