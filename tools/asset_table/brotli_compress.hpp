#pragma once

#include <string>
#include <string_view>

namespace asset_table {

// Brotli at quality 11 with the default window. Throws std::runtime_error if the encoder fails.
std::string brotli_compress(std::string_view plain);

}  // namespace asset_table
