#pragma once

#include <string_view>

namespace assets {

// Content type of a served file, by the extension of its last path segment (letter case ignored).
std::string_view content_type(std::string_view path);

}  // namespace assets
