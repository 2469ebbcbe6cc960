#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/table.hpp"

namespace assets {

// The full plain bytes of the file at `path` ("index.html" and "/index.html" alike), decompressed afresh on
// every call; nothing for an unknown path or a body that does not decompress to its recorded size.
std::optional<std::string> lookup(std::string_view path);
std::optional<std::string> lookup_in(const Table& table, std::string_view path);

}  // namespace assets
