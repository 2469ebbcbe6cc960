/*
 * Decodes raw Deflate through zlib as the caller asks for output. The first read sets up the
 * stream, with zlib's allocations going through cached_allocate; each read then feeds zlib from
 * CompressedInput until the caller's buffer is full or the stream ends. Only the bytes zlib took
 * are consumed, so the rest are offered again.
 */
#include "downloads/zip/inflate_decoder.hpp"

#include <string>

#include "downloads/zip/cached_buffer.hpp"

namespace zip {

InflateDecoder::~InflateDecoder() {
  // inflateEnd only when inflateInit2 succeeded.
  if (started_) inflateEnd(&stream_);
}

support::Result<std::size_t> InflateDecoder::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  if (finished_) return Count::ok(0);
  if (!started_) {
    stream_.zalloc = [](voidpf, uInt items, uInt size) -> voidpf { return cached_allocate(std::size_t{items} * size); };
    stream_.zfree = [](voidpf, voidpf block) { cached_release(block); };
    // Negative window bits select raw Deflate with no zlib header or trailer.
    int status = inflateInit2(&stream_, -MAX_WBITS);
    if (status != Z_OK) return Count::fail(zError(status));
    started_ = true;
  }
  stream_.next_out = out.data();
  stream_.avail_out = static_cast<uInt>(out.size());
  while (stream_.avail_out > 0) {
    auto bytes = input_.available();
    if (!bytes) return Count::fail(bytes.error());
    stream_.next_in = const_cast<Bytef*>(bytes.value().data());
    stream_.avail_in = static_cast<uInt>(bytes.value().size());
    int status = inflate(&stream_, Z_NO_FLUSH);
    input_.consume(bytes.value().size() - stream_.avail_in);
    if (status == Z_STREAM_END) {
      finished_ = true;
      break;
    }
    // Without input and without room for progress zlib says Z_BUF_ERROR: the stream was cut short.
    if (status == Z_BUF_ERROR && bytes.value().empty()) return Count::fail(kTruncatedData);
    if (status != Z_OK)
      return Count::fail(stream_.msg != nullptr ? std::string(stream_.msg) : std::string(zError(status)));
  }
  // Less than out.size() only when the stream ended; every later read answers 0.
  return Count::ok(out.size() - stream_.avail_out);
}

}  // namespace zip
