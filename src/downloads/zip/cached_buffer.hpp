#pragma once

#include <cstddef>
#include <cstdint>

namespace zip {

// Memory for the decoders and buffers that every entry needs afresh, handed back to a small cache
// of this thread instead of the system: on archives of many small entries, fresh pages (one fault
// each) otherwise cost more than the decompression. Contents are not cleared.
void* cached_allocate(std::size_t size);
void cached_release(void* block);

// A byte buffer from that cache.
class CachedBuffer {
 public:
  explicit CachedBuffer(std::size_t size);
  ~CachedBuffer() { cached_release(data_); }
  CachedBuffer(const CachedBuffer&) = delete;
  CachedBuffer& operator=(const CachedBuffer&) = delete;

  std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace zip
