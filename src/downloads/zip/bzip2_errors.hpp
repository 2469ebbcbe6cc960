#pragma once

#include <string>

namespace zip {

// What a libbz2 status says about the data.
std::string describe_bzip2_status(int status);

}  // namespace zip
