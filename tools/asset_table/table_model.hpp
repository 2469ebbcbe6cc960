#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "asset_files.hpp"
#include "assets/perfect_hash.hpp"

namespace asset_table {

// What the generated source holds: unique compressed bodies and one row per file, in perfect-hash slot order.
struct TableModel {
  struct Row {
    std::string path;
    std::size_t body;
    std::size_t plain_size;
  };
  std::uint64_t hash_key = 0;
  std::vector<assets::perfect_hash::Displacement> displacements;
  std::vector<std::string> bodies;
  std::vector<Row> rows;
};

// Throws std::runtime_error when no perfect hash can be built or compression fails.
TableModel make_table_model(const std::vector<AssetFile>& files);

}  // namespace asset_table
