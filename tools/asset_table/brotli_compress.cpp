/*
 * Compresses a whole buffer in one Brotli call at maximum quality in generic mode.
 */
#include "brotli_compress.hpp"

#include <brotli/encode.h>

#include <cstdint>
#include <stdexcept>

namespace asset_table {

std::string brotli_compress(std::string_view plain) {
  // The worst-case output bound sizes the buffer, and zero means the input is too large.
  std::size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  if (size == 0) throw std::runtime_error("file too large to compress");
  std::string compressed(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(compressed.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  // The encoder writes the real compressed length back into size, so the buffer is trimmed to it.
  compressed.resize(size);
  return compressed;
}

}  // namespace asset_table
