/*
 * Maps a ZIP entry's compression method number to a decoder that reads from the given
 * CompressedInput, choosing between two bzip2 decoders by the entry's compressed size.
 */
#include "downloads/zip/decoder_factory.hpp"

#include <string>

#include "downloads/zip/bzip2_decoder.hpp"
#include "downloads/zip/deflate64_decoder.hpp"
#include "downloads/zip/inflate_decoder.hpp"
#include "downloads/zip/lzma_decoder.hpp"
#include "downloads/zip/parallel_bzip2_decoder.hpp"
#include "downloads/zip/stored_decoder.hpp"
#include "downloads/zip/zstd_decoder.hpp"

namespace zip {
namespace {

enum Method : std::uint16_t {
  kStored = 0,
  kDeflate = 8,
  kDeflate64 = 9,
  kBzip2 = 12,
  kLzma = 14,
  kZstdLegacy = 20,  // what some writers used before 93 was registered
  kZstd = 93,
};

// Below this, an entry holds about one block of the largest size: nothing to decode side by side.
constexpr std::uint64_t kParallelBzip2From = 1 << 20;

}  // namespace

support::Result<std::unique_ptr<Decoder>> make_decoder(const ZipEntry& entry, CompressedInput& input) {
  using Made = support::Result<std::unique_ptr<Decoder>>;
  switch (entry.method) {
    case kStored: return Made::ok(std::make_unique<StoredDecoder>(input));
    case kDeflate: return Made::ok(std::make_unique<InflateDecoder>(input));
    case kDeflate64: return Made::ok(std::make_unique<Deflate64Decoder>(input));
    case kBzip2:
      // 1 << 20 is 1,048,576 compressed bytes: an entry of exactly that size goes to the parallel
      // decoder, one byte smaller to the single-threaded one.
      if (entry.compressed_size >= kParallelBzip2From) return Made::ok(std::make_unique<ParallelBzip2Decoder>(input));
      return Made::ok(std::make_unique<Bzip2Decoder>(input));
    // The LZMA decoder is the only one given the entry's uncompressed size.
    case kLzma: return Made::ok(std::make_unique<LzmaDecoder>(input, entry.uncompressed_size));
    case kZstdLegacy:
    case kZstd: return Made::ok(std::make_unique<ZstdDecoder>(input));
    // Any other method fails with its number in the text, for example "unsupported compression
    // method 99".
    default: return Made::fail("unsupported compression method " + std::to_string(entry.method));
  }
}

}  // namespace zip
