/*
 * Hands out the input's buffered bytes, consuming them; a read failure passes through as is.
 */
#include "downloads/zip/stored_decoder.hpp"

namespace zip {

support::Result<std::span<const std::uint8_t>> StoredDecoder::next(std::span<std::uint8_t>) {
  auto bytes = input_.available();
  if (bytes) input_.consume(bytes.value().size());
  return bytes;
}

}  // namespace zip
