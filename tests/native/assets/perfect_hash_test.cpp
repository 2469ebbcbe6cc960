/*
 * Tests asset_table::build_perfect_hash together with the lookup side in assets::perfect_hash: for
 * each key set, slot() recomputed from the built hash key and displacements must give the slot the
 * builder chose, and no two keys may share a slot. The builder must also be deterministic and
 * refuse repeated keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perfect_hash_builder.hpp"

namespace {

namespace ph = assets::perfect_hash;

// Keys are distinct: chunk names carry their index, and the three overrides differ from them and
// from each other.
std::vector<std::string> synthetic_keys(std::size_t count) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < count; ++i) {
    keys.push_back("/assets/chunk-" + std::to_string(i) + (i % 3 == 0 ? ".js" : ".css"));
  }
  if (count >= 4) {  // neighbours that differ in letter case or length only
    keys[1] = "/index.html";
    keys[2] = "/Index.html";
    keys[3] = "/index.html/";
  }
  return keys;
}

}  // namespace

TEST(PerfectHash, every_key_finds_its_own_slot) {
  // Counts 1 and 2 lie below the size at which the case- and length-differing neighbours are put
  // in.
  for (std::size_t count : {1, 2, 5, 6, 17, 100, 2000}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> keys = synthetic_keys(count);
    const auto hash = asset_table::build_perfect_hash(keys);
    ASSERT_TRUE(hash.has_value());
    ASSERT_EQ(hash->displacements.size(), ph::bucket_count(count));
    std::vector<bool> used(count, false);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t slot = ph::slot(keys[i], hash->key, hash->displacements, count);
      ASSERT_EQ(slot, hash->slots[i]) << keys[i];
      ASSERT_FALSE(used[slot]) << keys[i];
      used[slot] = true;
    }
  }
}

// Run twice over the same keys, the builder must pick the same key, slots and displacement pairs,
// so the generated table is reproducible.
TEST(PerfectHash, same_keys_give_the_same_table) {
  const std::vector<std::string> keys = synthetic_keys(17);
  const auto first = asset_table::build_perfect_hash(keys);
  const auto second = asset_table::build_perfect_hash(keys);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->key, second->key);
  EXPECT_EQ(first->slots, second->slots);
  ASSERT_EQ(first->displacements.size(), second->displacements.size());
  for (std::size_t b = 0; b < first->displacements.size(); ++b) {
    EXPECT_EQ(first->displacements[b].d0, second->displacements[b].d0);
    EXPECT_EQ(first->displacements[b].d1, second->displacements[b].d1);
  }
}

// A repeated key makes a perfect hash impossible, so the builder returns an empty optional.
TEST(PerfectHash, repeated_keys_have_no_perfect_hash) {
  EXPECT_FALSE(asset_table::build_perfect_hash(std::vector<std::string>{"/a", "/b", "/a"}).has_value());
}
