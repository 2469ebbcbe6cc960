#pragma once

#include <string>

namespace downloads {

// "404 Not Found": the code and its standard reason phrase, "<unknown status code>" for a code without one.
std::string status_text(long code);

}  // namespace downloads
