#pragma once

#include <vector>

#include "downloads/zip/byte_source.hpp"
#include "downloads/zip/zip_entry.hpp"

namespace zip {

// For each entry, whether the bytes from its local header to the end of its data share any byte
// with another entry's. Entries made to share compressed data multiply a small archive into a
// huge output, so such entries are refused. An entry whose local header cannot be read takes no
// part: it is refused on its own when opened.
std::vector<bool> overlapping_entries(ByteSource& source, const std::vector<ZipEntry>& entries);

}  // namespace zip
