/*
 * Decodes ZIP method 14 on demand. The first read parses the ZIP's nine-byte LZMA header and sets
 * up a raw LZMA1 decoder with the entry's size; each read then feeds liblzma from CompressedInput
 * until the buffer is full or the stream ends. liblzma's status codes become readable messages.
 */
#include "downloads/zip/lzma_decoder.hpp"

#include <algorithm>
#include <string>

#include "downloads/zip/cached_buffer.hpp"
#include "downloads/zip/little_endian.hpp"

namespace zip {
namespace {

std::string describe(lzma_ret status) {
  switch (status) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_OPTIONS_ERROR: return "unsupported LZMA properties";
    case LZMA_DATA_ERROR: return "LZMA data is damaged";
    case LZMA_BUF_ERROR: return kTruncatedData;
    default: return "LZMA error " + std::to_string(static_cast<int>(status));
  }
}

}  // namespace

LzmaDecoder::~LzmaDecoder() { lzma_end(&stream_); }

support::Result<bool> LzmaDecoder::start() {
  using Started = support::Result<bool>;
  std::uint8_t header[9];
  // Two version bytes, a two-byte properties size, then five property bytes: the packed lc/lp/pb
  // byte and a four-byte dictionary size.
  auto read = input_.read_exact(header, sizeof header);
  if (!read) return Started::fail(read.error());
  // A false value means the input ended inside the header.
  if (!read.value()) return Started::fail(kTruncatedData);
  if (load_u16(header + 2) != 5)
    return Started::fail("unsupported LZMA properties size " + std::to_string(load_u16(header + 2)));
  unsigned packed = header[4];
  // packed = (pb * 5 + lp) * 9 + lc, so 225 or more cannot be decoded; 93 gives lc 3, lp 0, pb 2.
  if (packed >= 9 * 5 * 5) return Started::fail("unsupported LZMA properties");
  lzma_options_lzma options{};
  options.lc = packed % 9;
  options.lp = (packed / 9) % 5;
  options.pb = packed / 45;
  // The window never needs to exceed the entry, so a huge stated dictionary costs no memory.
  options.dict_size = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(load_u32(header + 5), uncompressed_size_)));
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = static_cast<std::uint32_t>(uncompressed_size_);
  options.ext_size_high = static_cast<std::uint32_t>(uncompressed_size_ >> 32);
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // Static, so the allocator outlives every stream that points to it.
  static const lzma_allocator allocator{
      [](void*, std::size_t items, std::size_t size) { return cached_allocate(items * size); },
      [](void*, void* block) { cached_release(block); }, nullptr};
  stream_.allocator = &allocator;
  lzma_ret status = lzma_raw_decoder(&stream_, filters);
  if (status != LZMA_OK) return Started::fail(describe(status));
  return Started::ok(true);
}

support::Result<std::size_t> LzmaDecoder::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  if (finished_) return Count::ok(0);
  if (!started_) {
    auto started = start();
    if (!started) return Count::fail(started.error());
    started_ = true;
  }
  stream_.next_out = out.data();
  stream_.avail_out = out.size();
  while (stream_.avail_out > 0) {
    auto bytes = input_.available();
    if (!bytes) return Count::fail(bytes.error());
    stream_.next_in = bytes.value().data();
    stream_.avail_in = bytes.value().size();
    // LZMA_FINISH once input is gone tells liblzma no more is coming, so a cut-short stream ends
    // in an error rather than more requests.
    lzma_ret status = lzma_code(&stream_, bytes.value().empty() ? LZMA_FINISH : LZMA_RUN);
    input_.consume(bytes.value().size() - stream_.avail_in);
    if (status == LZMA_STREAM_END) {
      finished_ = true;
      break;
    }
    if (status != LZMA_OK) return Count::fail(describe(status));
  }
  return Count::ok(out.size() - stream_.avail_out);
}

}  // namespace zip
