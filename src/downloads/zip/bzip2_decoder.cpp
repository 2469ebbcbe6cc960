/*
 * Streams one bzip2 entry through libbz2. The decoder is set up on the first read, with this
 * thread's cached allocator, and then pulls compressed bytes from CompressedInput until the
 * caller's span is full or the stream ends.
 */
#include "downloads/zip/bzip2_decoder.hpp"

#include "downloads/zip/bzip2_errors.hpp"
#include "downloads/zip/cached_buffer.hpp"

namespace zip {

Bzip2Decoder::~Bzip2Decoder() {
  if (started_) BZ2_bzDecompressEnd(&stream_);
}

support::Result<std::size_t> Bzip2Decoder::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  // Once the end of the stream has been reached, every read reports 0 bytes.
  if (finished_) return Count::ok(0);
  if (!started_) {
    stream_.bzalloc = [](void*, int items, int size) {
      return cached_allocate(static_cast<std::size_t>(items) * static_cast<std::size_t>(size));
    };
    stream_.bzfree = [](void*, void* block) { cached_release(block); };
    int status = BZ2_bzDecompressInit(&stream_, 0, 0);
    if (status != BZ_OK) return Count::fail(describe_bzip2_status(status));
    started_ = true;
  }
  stream_.next_out = reinterpret_cast<char*>(out.data());
  stream_.avail_out = static_cast<unsigned>(out.size());
  while (stream_.avail_out > 0) {
    auto bytes = input_.available();
    if (!bytes) return Count::fail(bytes.error());
    unsigned room_before = stream_.avail_out;
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes.value().data()));
    stream_.avail_in = static_cast<unsigned>(bytes.value().size());
    int status = BZ2_bzDecompress(&stream_);
    // Only the bytes libbz2 took are consumed; the rest stays available for the next call.
    input_.consume(bytes.value().size() - stream_.avail_in);
    if (status == BZ_STREAM_END) {
      finished_ = true;
      break;
    }
    if (status != BZ_OK) return Count::fail(describe_bzip2_status(status));
    // No new input and no output produced means the input ran out before the stream ended.
    if (bytes.value().empty() && stream_.avail_out == room_before) return Count::fail(kTruncatedData);
  }
  return Count::ok(out.size() - stream_.avail_out);
}

}  // namespace zip
