#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/perfect_hash.hpp"

namespace asset_table {

struct PerfectHash {
  std::uint64_t key = 0;
  std::vector<assets::perfect_hash::Displacement> displacements;
  std::vector<std::size_t> slots;  // slots[i] is the slot of keys[i]
};

// Same keys, same result. Nothing for repeated keys (no perfect hash exists) or when no hash key works.
std::optional<PerfectHash> build_perfect_hash(std::span<const std::string> keys);

}  // namespace asset_table
