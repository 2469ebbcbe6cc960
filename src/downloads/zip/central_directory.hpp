#pragma once

#include <vector>

#include "downloads/zip/byte_source.hpp"
#include "downloads/zip/zip_entry.hpp"

namespace zip {

// Finds the end-of-central-directory record (and its ZIP64 form) and reads every entry record.
// Data placed before the archive (a self-extractor stub) shifts every offset, and is allowed for.
support::Result<std::vector<ZipEntry>> read_central_directory(ByteSource& source);

}  // namespace zip
