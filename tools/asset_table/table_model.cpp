/*
 * Turns the sorted file list into the table model. Rows are placed in perfect-hash slot order, and
 * identical file contents are compressed once and shared.
 */
#include "table_model.hpp"

#include <map>
#include <stdexcept>
#include <string_view>

#include "brotli_compress.hpp"
#include "perfect_hash_builder.hpp"

namespace asset_table {

TableModel make_table_model(const std::vector<AssetFile>& files) {
  std::vector<std::string> paths;
  paths.reserve(files.size());
  for (const AssetFile& file : files) paths.push_back(file.path);
  auto hash = build_perfect_hash(paths);
  if (!hash) throw std::runtime_error("no perfect hash found for the file paths");

  TableModel model;
  model.hash_key = hash->key;
  model.displacements = std::move(hash->displacements);
  model.rows.resize(files.size());
  // The map's keys are views into the files' bytes, which stay alive for the whole call.
  std::map<std::string_view, std::size_t> body_of_bytes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // If two files hold equal bytes, the first adds body 0 and the second finds that entry and
    // reuses index 0.
    const auto [known, added] = body_of_bytes.try_emplace(files[i].bytes, model.bodies.size());
    if (added) model.bodies.push_back(brotli_compress(files[i].bytes));
    // Each row lands at its file's slot and records the uncompressed size.
    model.rows[hash->slots[i]] = {files[i].path, known->second, files[i].bytes.size()};
  }
  return model;
}

}  // namespace asset_table
