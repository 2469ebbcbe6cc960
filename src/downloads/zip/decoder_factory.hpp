#pragma once

#include <memory>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"
#include "downloads/zip/zip_entry.hpp"

namespace zip {

// The decompressor for the entry's method; an unknown method is refused.
support::Result<std::unique_ptr<Decoder>> make_decoder(const ZipEntry& entry, CompressedInput& input);

}  // namespace zip
