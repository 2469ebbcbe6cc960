#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace asset_table {

struct AssetFile {
  std::string path;  // "/" + the path below the folder, with "/" separators
  std::string bytes;
};

// Every regular file below `folder`, sorted by path so the generated table never depends on directory order.
// Throws std::runtime_error (or a filesystem error) when the folder or a file cannot be read.
std::vector<AssetFile> read_asset_files(const std::filesystem::path& folder);

}  // namespace asset_table
