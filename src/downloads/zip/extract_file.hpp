#pragma once

#include <optional>
#include <string>

#include "downloads/zip/entry_reader.hpp"

namespace zip {

// Streams the entry's data into a new or truncated file at `output`; the error text when that
// fails. A partly written file stays.
std::optional<std::string> extract_file(EntryReader& entry, const std::string& output);

}  // namespace zip
