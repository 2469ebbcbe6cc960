/*
 * Searches for a perfect hash that maps n distinct keys onto slots 0 to n-1. Keys are grouped into
 * buckets by one hash, and each bucket gets a displacement pair that moves all of its keys onto
 * unused slots. Hash keys are tried in a fixed sequence, up to key_attempts of them, and the first
 * one under which every bucket can be placed is returned, so the same keys always give the same
 * result.
 */
#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>
#include <set>
#include <string_view>

namespace asset_table {
namespace {

namespace ph = assets::perfect_hash;

constexpr int key_attempts = 1000;

// Places every bucket, largest first, at the first displacement pair that lands all its keys on free slots.
std::optional<PerfectHash> try_key(std::span<const std::string> keys, std::uint64_t key) {
  const std::size_t n = keys.size();
  std::vector<ph::Hashes> hashes;
  hashes.reserve(n);
  for (const std::string& k : keys) hashes.push_back(ph::hash(k, key));

  std::vector<std::vector<std::size_t>> buckets(ph::bucket_count(n));
  // Keys are grouped by g modulo the bucket count.
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % buckets.size()].push_back(i);
  std::vector<std::size_t> order(buckets.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps ties in bucket-index order, so the search stays deterministic, and
  // crowded buckets get first pick of free slots.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash result{key, std::vector<ph::Displacement>(buckets.size(), ph::Displacement{0, 0}),
                     std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  // The stamp array uses trial as a marker, which catches two members of one bucket colliding
  // within a single candidate without clearing an array for each try.
  std::vector<std::uint64_t> stamp(n, 0);
  std::uint64_t trial = 0;
  for (std::size_t b : order) {
    const std::vector<std::size_t>& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    // Up to n times n displacement pairs are tried for each bucket, and both loops stop as soon as
    // one fits.
    for (std::uint32_t d0 = 0; d0 < n && !placed; ++d0) {
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        ++trial;
        const ph::Displacement d{d0, d1};
        placed = std::all_of(members.begin(), members.end(), [&](std::size_t i) {
          const std::size_t s = ph::displaced_slot(hashes[i], d, n);
          if (taken[s] || stamp[s] == trial) return false;
          stamp[s] = trial;
          return true;
        });
        if (!placed) continue;
        result.displacements[b] = d;
        for (std::size_t i : members) {
          result.slots[i] = ph::displaced_slot(hashes[i], d, n);
          taken[result.slots[i]] = true;
        }
      }
    }
    // One bucket that cannot be placed rejects this hash key entirely.
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<PerfectHash> build_perfect_hash(std::span<const std::string> keys) {
  // Repeated keys would need the same slot, so they are rejected before any search.
  if (std::set<std::string_view>(keys.begin(), keys.end()).size() != keys.size()) return std::nullopt;
  for (int attempt = 0; attempt < key_attempts; ++attempt) {
    if (auto found = try_key(keys, ph::mix(0x5157494c4c4f5241ULL + attempt))) return found;
  }
  return std::nullopt;
}

}  // namespace asset_table
