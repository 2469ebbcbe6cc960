/*
 * Keeps, for each thread, a list of freed blocks of at least 32 KiB, up to 8 MiB in total, and
 * hands them back to later requests that fit. Each block carries its capacity in a header in front
 * of the pointer it returns.
 */
#include "downloads/zip/cached_buffer.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zip {
namespace {

// A whole max_align_t in front keeps the returned pointer as aligned as malloc's.
constexpr std::size_t kHeader = alignof(std::max_align_t);  // holds the block's capacity
constexpr std::size_t kSmallest = 32 * 1024;                // malloc keeps smaller blocks well itself
constexpr std::size_t kKeptBytes = 8 << 20;

struct Cache {
  std::vector<void*> blocks;  // raw blocks, header first
  std::size_t kept = 0;
  ~Cache() {
    for (void* raw : blocks) std::free(raw);
  }
};

thread_local Cache cache;

std::size_t capacity_of(void* raw) {
  std::size_t capacity;
  std::memcpy(&capacity, raw, sizeof capacity);
  return capacity;
}

}  // namespace

void* cached_allocate(std::size_t size) {
  if (size >= kSmallest) {
    // The smallest kept block that fits without wasting more than its request.
    auto best = cache.blocks.end();
    for (auto at = cache.blocks.begin(); at != cache.blocks.end(); ++at) {
      std::size_t capacity = capacity_of(*at);
      // A block fits if its capacity is at least the request and at most twice it, and the
      // smallest fitting block wins: a 100 KiB request can take a 150 KiB block but not a 250 KiB
      // one.
      if (capacity >= size && capacity / 2 <= size && (best == cache.blocks.end() || capacity < capacity_of(*best)))
        best = at;
    }
    if (best != cache.blocks.end()) {
      void* raw = *best;
      cache.kept -= capacity_of(raw);
      cache.blocks.erase(best);
      return static_cast<char*>(raw) + kHeader;
    }
  }
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) return nullptr;
  // The header records the requested size, and a reused block keeps its first capacity, since
  // reuse never rewrites the header.
  std::memcpy(raw, &size, sizeof size);
  return static_cast<char*>(raw) + kHeader;
}

void cached_release(void* block) {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - kHeader;
  std::size_t capacity = capacity_of(raw);
  // Blocks that would push the cache past its limit, and any small ones, go back to free.
  if (capacity >= kSmallest && cache.kept + capacity <= kKeptBytes) {
    cache.blocks.push_back(raw);
    cache.kept += capacity;
    return;
  }
  std::free(raw);
}

CachedBuffer::CachedBuffer(std::size_t size) : data_(static_cast<std::uint8_t*>(cached_allocate(size))), size_(size) {
  if (data_ == nullptr && size > 0) throw std::bad_alloc();
}

}  // namespace zip
