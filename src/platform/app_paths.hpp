#pragma once

#include <string>

namespace platform {

// $XDG_DATA_HOME/<identifier>, where the front end keeps its files.
std::string app_data_dir(const std::string& identifier);

// The user's XDG download folder.
std::string download_dir();

}  // namespace platform
