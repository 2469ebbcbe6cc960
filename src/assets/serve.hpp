#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/table.hpp"

namespace assets {

struct ServedFile {
  std::string body;
  std::string_view content_type;
};

// Answers a page request path: one trailing "/" dropped, percent-decoded, empty meaning "index.html"; then the
// path, the path + ".html", the path + "/index.html" and last "index.html". Nothing means not found.
std::optional<ServedFile> serve(std::string_view request_path);
std::optional<ServedFile> serve_from(const Table& table, std::string_view request_path);

}  // namespace assets
