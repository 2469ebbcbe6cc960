#pragma once

#include <vector>

#include "support/command.hpp"

namespace downloads {

// The rows of the download commands, in command-table order: add_download_task, start_download,
// pause_download, resume_download, cancel_download, delete_download_task, get_download_tasks.
std::vector<support::CommandRow> commands();

}  // namespace downloads
