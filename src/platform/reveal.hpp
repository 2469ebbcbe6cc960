#pragma once

#include <optional>
#include <string>

namespace platform {

// Asks the desktop's file manager to show the item (org.freedesktop.FileManager1 over D-Bus), and
// opens the folder that holds it when that fails. Programs start without a shell and with none of
// the application's descriptors; nothing waits for them. Returns the system's reason when not even the folder could be
// opened.
std::optional<std::string> reveal_in_file_manager(const std::string& path);

}  // namespace platform
