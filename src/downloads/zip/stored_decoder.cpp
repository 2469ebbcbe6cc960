#include "downloads/zip/stored_decoder.hpp"

#include <algorithm>
#include <cstring>

namespace zip {

support::Result<std::size_t> StoredDecoder::read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    auto bytes = input_.available();
    if (!bytes) return support::Result<std::size_t>::fail(bytes.error());
    if (bytes.value().empty()) break;
    std::size_t count = std::min(out.size() - done, bytes.value().size());
    std::memcpy(out.data() + done, bytes.value().data(), count);
    input_.consume(count);
    done += count;
  }
  return support::Result<std::size_t>::ok(done);
}

}  // namespace zip
