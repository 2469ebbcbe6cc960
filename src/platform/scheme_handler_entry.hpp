#pragma once

#include <string>
#include <vector>

namespace platform {

// The text of a desktop entry that starts `executable` with the opened link, for the schemes' URLs.
std::string scheme_handler_entry(const std::string& name, const std::string& executable,
                                 const std::vector<std::string>& schemes);

// One argument of a desktop entry's Exec key, quoted and escaped so that it reads back unchanged.
std::string exec_argument(const std::string& argument);

}  // namespace platform
