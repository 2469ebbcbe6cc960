#pragma once

#include <vector>

#include "support/command.hpp"

namespace zip {

// The rows `extract_zip_file`, `download_and_extract` and `extract_all_zips_in_folder` of the
// native command table.
std::vector<support::CommandRow> commands();

}  // namespace zip
