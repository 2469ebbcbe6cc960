#pragma once

#include <cstdint>
#include <string>

namespace zip {

// One central-directory record, with the ZIP64 sizes and offset already applied.
struct ZipEntry {
  std::string raw_name;  // the name's bytes as stored
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;  // from the start of the source

  static constexpr std::uint16_t kEncrypted = 0x0001;
  static constexpr std::uint16_t kUtf8Name = 0x0800;
};

}  // namespace zip
