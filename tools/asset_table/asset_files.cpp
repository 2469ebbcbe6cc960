/*
 * Collects every regular file below a folder, recursively, as a path and its full binary contents,
 * then sorts the list by path so two runs over the same tree give the same order.
 */
#include "asset_files.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace asset_table {
namespace {

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The buffer is sized from file_size before reading, so a read that returns fewer bytes fails
  // and throws.
  std::string bytes(std::filesystem::file_size(file), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return bytes;
}

}  // namespace

std::vector<AssetFile> read_asset_files(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) throw std::runtime_error("not a folder: " + folder.string());
  std::vector<AssetFile> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    // For folder "web" and file "web/css/a.css" the stored path is "/css/a.css".
    files.push_back({"/" + item.path().lexically_relative(folder).generic_string(), read_file(item.path())});
  }
  // Plain byte-wise string comparison decides the order.
  std::sort(files.begin(), files.end(), [](const AssetFile& a, const AssetFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace asset_table
