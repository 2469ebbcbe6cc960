#pragma once

#include <optional>
#include <string>

#include "downloads/zip/entry_reader.hpp"

namespace zip {

// Streams the entry's data into the file `name` of the open folder `folder`; `output` names that
// file in messages. The data goes to a hidden file first and takes the name only once it is
// whole, so a failed entry leaves nothing behind and a file or link already there is replaced,
// never written through. The error text when that fails.
std::optional<std::string> extract_file(EntryReader& entry, int folder, const std::string& name,
                                        const std::string& output);

}  // namespace zip
