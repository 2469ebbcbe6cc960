/*
 * Builds a ZIP archive by hand whose entries are compressed with libzstd. The files under the
 * folder are sorted and then streamed one by one through a single reused context. Each entry gets
 * a local header with zeroed CRC and sizes, then its compressed data, then a descriptor holding
 * the real values. The Written records kept along the way become the central directory and the end
 * record.
 */
#include "zstd_archive.hpp"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace zipbench {
namespace {

// Little-endian, as every ZIP field is; put32 writes the low half first.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// What the central directory must repeat for one entry; offset is where its local header starts.
struct Written {
  std::string name;
  std::uint32_t crc;
  std::uint64_t compressed;
  std::uint64_t size;
  std::uint64_t offset;
};

std::string local_header(const Written& entry) {
  std::string out;
  put32(out, 0x04034B50);
  put16(out, 63);
  put16(out, 0x0008);  // sizes and CRC follow the data
  put16(out, 93);
  put16(out, 0);
  put16(out, 0x21);
  // CRC and both sizes stay zero because the data is streamed before they are known.
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);
  put16(out, static_cast<std::uint32_t>(entry.name.size()));
  put16(out, 0);
  return out + entry.name;
}

}  // namespace

void write_zstd_archive(const std::string& folder, const std::string& archive) {
  std::FILE* out = std::fopen(archive.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write the archive");
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Sorting fixes the entry order regardless of directory iteration order.
  std::sort(files.begin(), files.end());

  std::vector<Written> written;
  std::uint64_t offset = 0;
  std::vector<char> in_buffer(ZSTD_CStreamInSize());
  std::vector<char> out_buffer(ZSTD_CStreamOutSize());
  for (const auto& path : files) {
    Written entry{std::filesystem::relative(path, folder).string(), 0, 0, 0, offset};
    std::string header = local_header(entry);
    std::fwrite(header.data(), 1, header.size(), out);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    // Keeps the level set above but starts a new frame, so each entry is a standalone Zstandard
    // stream.
    ZSTD_CCtx_reset(context, ZSTD_reset_session_only);
    bool last = false;
    while (!last) {
      std::size_t got = std::fread(in_buffer.data(), 1, in_buffer.size(), in);
      // A short read marks the end. A file exactly two buffers long takes a third, empty read,
      // which still runs once with ZSTD_e_end to close the frame.
      last = got < in_buffer.size();
      entry.crc = static_cast<std::uint32_t>(crc32_z(entry.crc, reinterpret_cast<const Bytef*>(in_buffer.data()), got));
      entry.size += got;
      ZSTD_inBuffer input{in_buffer.data(), got, 0};
      bool done = false;
      while (!done) {
        ZSTD_outBuffer output{out_buffer.data(), out_buffer.size(), 0};
        std::size_t left = ZSTD_compressStream2(context, &output, &input, last ? ZSTD_e_end : ZSTD_e_continue);
        if (ZSTD_isError(left)) throw std::runtime_error(ZSTD_getErrorName(left));
        std::fwrite(out_buffer.data(), 1, output.pos, out);
        entry.compressed += output.pos;
        // Continuing stops once the input is consumed; ending loops until libzstd reports nothing
        // left to flush, since one call may not fit the frame's end.
        done = last ? left == 0 : input.pos == input.size;
      }
    }
    std::fclose(in);
    std::string descriptor;
    put32(descriptor, 0x08074B50);
    put32(descriptor, entry.crc);
    put32(descriptor, static_cast<std::uint32_t>(entry.compressed));
    put32(descriptor, static_cast<std::uint32_t>(entry.size));
    std::fwrite(descriptor.data(), 1, descriptor.size(), out);
    // The header is 30 bytes plus the name and the descriptor 16, so a 10-byte name and 1000
    // compressed bytes advance offset by 1056.
    offset += header.size() + entry.compressed + descriptor.size();
    written.push_back(entry);
  }
  std::string directory;
  for (const Written& e : written) {
    put32(directory, 0x02014B50);
    put16(directory, 0x033F);
    put16(directory, 63);
    put16(directory, 0x0008);
    put16(directory, 93);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, e.crc);
    put32(directory, static_cast<std::uint32_t>(e.compressed));
    put32(directory, static_cast<std::uint32_t>(e.size));
    put16(directory, static_cast<std::uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0100644u << 16);
    put32(directory, static_cast<std::uint32_t>(e.offset));
    directory += e.name;
  }
  std::fwrite(directory.data(), 1, directory.size(), out);
  std::string end;
  put32(end, 0x06054B50);
  put32(end, 0);
  // One disk, so both counts match; offset now sits just past the last descriptor, where the
  // directory begins.
  put16(end, static_cast<std::uint32_t>(written.size()));
  put16(end, static_cast<std::uint32_t>(written.size()));
  put32(end, static_cast<std::uint32_t>(directory.size()));
  put32(end, static_cast<std::uint32_t>(offset));
  put16(end, 0);
  std::fwrite(end.data(), 1, end.size(), out);
  ZSTD_freeCCtx(context);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot finish the archive");
}

}  // namespace zipbench
