#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "assets/perfect_hash.hpp"

namespace assets {

// One embedded file: the path as pages request it ("/..."), its brotli-compressed bytes and its plain size.
// Files with identical bytes point at one stored body.
struct TableEntry {
  std::string_view path;
  std::string_view body;
  std::size_t plain_size;
};

// A generated asset table: entries sit in the slots the perfect hash gives their paths.
struct Table {
  std::uint64_t hash_key;
  std::span<const perfect_hash::Displacement> displacements;
  std::span<const TableEntry> entries;
};

// The front end's build output, compiled into the program.
const Table& embedded_table();

}  // namespace assets
