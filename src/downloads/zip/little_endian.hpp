/*
 * Reads 16-, 32- and 64-bit little-endian numbers from bytes, assembling them by shifts so the
 * host's byte order and alignment do not matter.
 */
#pragma once

#include <cstdint>

namespace zip {

// ZIP records store every number little-endian, whatever the host.
inline std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t load_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t load_u64(const std::uint8_t* p) {
  // The low word comes first: bytes 01 00 00 00 02 00 00 00 give 0x200000001.
  return static_cast<std::uint64_t>(load_u32(p)) | (static_cast<std::uint64_t>(load_u32(p + 4)) << 32);
}

}  // namespace zip
