#pragma once

#include <string>

namespace zipbench {

// Writes every regular file under `folder` (names relative to it) into a ZIP archive with
// Zstandard entries (method 93), streaming each file through libzstd; nothing packaged writes them.
void write_zstd_archive(const std::string& folder, const std::string& archive);

}  // namespace zipbench
