#pragma once

#include <string>

namespace zip {

// True when the file's first four bytes are a local header, an end-of-central-directory record or
// a data-descriptor (spanning) marker; false for everything else, failures included.
bool is_zip_file(const std::string& path);

}  // namespace zip
