#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// Hash-and-displace perfect hash shared by the build-time table generator and the run-time lookup:
// a key picks a bucket, the bucket's displacement pair moves the key to its own slot.
namespace assets::perfect_hash {

struct Displacement {
  std::uint32_t d0;
  std::uint32_t d1;
};

struct Hashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// Average number of keys per bucket.
inline constexpr std::size_t keys_per_bucket = 5;

constexpr std::size_t bucket_count(std::size_t keys) { return (keys + keys_per_bucket - 1) / keys_per_bucket; }

constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr Hashes hash(std::string_view text, std::uint64_t key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ key;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix(h ^ text.size() ^ mix(key));
  const std::uint64_t b = mix(a ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b >> 32)};
}

// f1 * d0 + f2 + d1 stays below 2^64 for 32-bit parts, so the sum never wraps.
constexpr std::size_t displaced_slot(const Hashes& h, Displacement d, std::size_t slots) {
  const std::uint64_t sum = std::uint64_t{h.f2} + std::uint64_t{h.f1} * d.d0 + d.d1;
  return static_cast<std::size_t>(sum % slots);
}

// Slot of a key in a table of `slots` entries; only meaningful when slots > 0.
constexpr std::size_t slot(std::string_view text, std::uint64_t key, std::span<const Displacement> displacements,
                           std::size_t slots) {
  const Hashes h = hash(text, key);
  return displaced_slot(h, displacements[h.g % displacements.size()], slots);
}

}  // namespace assets::perfect_hash
