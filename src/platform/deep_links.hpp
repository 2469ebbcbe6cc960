#pragma once

#include <string>
#include <vector>

namespace platform {

// The application event that tells a page of links handed over by the desktop.
inline constexpr const char* kDeepLinkNotice = "deep-link://new-url";

// The deep links among a launch's arguments, in order: every argument after the program's own
// path that begins with one of the schemes followed by "://", compared byte for byte. An argument
// that is not UTF-8 text is no link: it could not reach a page unchanged.
std::vector<std::string> deep_link_arguments(const std::vector<std::string>& args,
                                             const std::vector<std::string>& schemes);

}  // namespace platform
