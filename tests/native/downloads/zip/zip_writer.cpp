/*
 * Builds ZIP archives byte by byte for reader tests, along with RawEntry values compressed through
 * zlib, zstd, bzip2 or liblzma and reproducible sample content. ZipWriter::finish lays out a local
 * record with stored bytes for each entry, then the central directory, optional Zip64 end records
 * and the end record. Fields are written as given with no cross-check, so a test can make the CRC,
 * sizes or stored bytes disagree.
 */
#include "zip_writer.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace ziptest {
namespace {

// Little-endian writers; put16 keeps only the low 16 bits, e.g. put32(out, 0x12345678) appends
// bytes 78 56 34 12.
void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

std::string ZipWriter::finish(bool zip64) const {
  std::string out;
  // offsets[i] is where entry i's local record starts, used later by its directory record.
  std::vector<std::uint64_t> offsets;
  for (const RawEntry& e : entries_) {
    // An entry with points_at writes no local record and reuses an earlier entry's offset;
    // offsets.at throws if that index is not yet written, so it must name an earlier entry.
    if (e.points_at) {
      offsets.push_back(offsets.at(*e.points_at));
      continue;
    }
    offsets.push_back(out.size());
    put32(out, 0x04034B50);
    put16(out, zip64 ? 45 : 20);
    put16(out, e.flags | (e.data_descriptor ? 0x0008 : 0));
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    // With a data descriptor the CRC and sizes here are zero and follow the data instead.
    put32(out, e.data_descriptor ? 0 : e.crc32);
    put32(out, e.data_descriptor ? 0 : static_cast<std::uint32_t>(e.stored.size()));
    put32(out, e.data_descriptor ? 0 : static_cast<std::uint32_t>(e.size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += e.stored;
    if (e.data_descriptor) {
      put32(out, 0x08074B50);
      put32(out, e.crc32);
      if (zip64) {
        put64(out, e.stored.size());
        put64(out, e.size);
      } else {
        put32(out, static_cast<std::uint32_t>(e.stored.size()));
        put32(out, static_cast<std::uint32_t>(e.size));
      }
    }
  }
  std::uint64_t directory_offset = out.size();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const RawEntry& e = entries_[i];
    put32(out, 0x02014B50);
    put16(out, 0x031E);
    put16(out, zip64 ? 45 : 20);
    put16(out, e.flags | (e.data_descriptor ? 0x0008 : 0));
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, e.crc32);
    // claimed_extra inflates only the directory's compressed size, letting it exceed the bytes
    // actually stored; in Zip64 mode the real values move to the extra field below.
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(e.stored.size() + e.claimed_extra));
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(e.size));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    // 28 is the extra field's 4-byte header plus its three 8-byte values.
    put16(out, zip64 ? 28 : 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(offsets[i]));
    out += e.name;
    if (zip64) {
      put16(out, 0x0001);
      put16(out, 24);
      put64(out, e.size);
      put64(out, e.stored.size() + e.claimed_extra);
      put64(out, offsets[i]);
    }
  }
  std::uint64_t directory_size = out.size() - directory_offset;
  if (zip64) {
    std::uint64_t record_at = out.size();
    put32(out, 0x06064B50);
    // The record length excludes its own signature and this length field, giving 44 for a record
    // with no extensible data.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries_.size());
    put64(out, entries_.size());
    put64(out, directory_size);
    put64(out, directory_offset);
    put32(out, 0x07064B50);
    put32(out, 0);
    put64(out, record_at);
    put32(out, 1);
  }
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // In Zip64 mode the classic end record holds all-ones markers, so readers take the counts and
  // positions from the Zip64 records.
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries_.size()));
  put16(out, zip64 ? 0xFFFF : static_cast<std::uint32_t>(entries_.size()));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory_size));
  put32(out, zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(directory_offset));
  put16(out, 0);
  return out;
}

std::uint32_t crc32_of(const std::string& data) {
  return static_cast<std::uint32_t>(::crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

RawEntry stored_entry(const std::string& name, const std::string& content) {
  return RawEntry{name, 0, 0, content, crc32_of(content), content.size()};
}

RawEntry deflate_entry(const std::string& name, const std::string& content) {
  z_stream stream{};
  // Negative window bits give raw deflate with no zlib header or trailer, at level 6.
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // A deflateBound-sized buffer lets the single Z_FINISH call complete; any other result throws.
  std::string out(deflateBound(&stream, content.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return RawEntry{name, 8, 0, out, crc32_of(content), content.size()};
}

RawEntry zstd_entry(const std::string& name, const std::string& content, std::uint16_t method, int frames) {
  std::string out;
  // Splits the content into equal frames, with the last taking the remainder: 10 bytes in 3 frames
  // gives pieces of 3, 3 and 4, each compressed at level 3 and appended.
  std::size_t piece = frames > 1 ? content.size() / frames : content.size();
  for (int f = 0; f < frames; ++f) {
    std::size_t from = f * piece;
    std::size_t length = f == frames - 1 ? content.size() - from : piece;
    std::string frame(ZSTD_compressBound(length), '\0');
    std::size_t got = ZSTD_compress(frame.data(), frame.size(), content.data() + from, length, 3);
    if (ZSTD_isError(got)) throw std::runtime_error("zstd failed");
    out.append(frame.data(), got);
  }
  return RawEntry{name, method, 0, out, crc32_of(content), content.size()};
}

RawEntry zstd_streamed_entry(const std::string& name, const std::string& content, int window_log) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  // The frame header leaves out the content size and adds a checksum, and the window log bounds
  // how far back matches reach.
  ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(content.size()), '\0');
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  ZSTD_outBuffer to{out.data(), out.size(), 0};
  // A nonzero return means output was not fully flushed; the context is freed before the check so
  // a throw leaks nothing.
  std::size_t left = ZSTD_compressStream2(context, &to, &in, ZSTD_e_end);
  ZSTD_freeCCtx(context);
  if (left != 0) throw std::runtime_error("zstd failed");
  out.resize(to.pos);
  return RawEntry{name, 93, 0, out, crc32_of(content), content.size()};
}

RawEntry bzip2_entry(const std::string& name, const std::string& content, int level) {
  // The output buffer is the size plus 1% plus 600 bytes; the trailing zeros select quiet output
  // and the default work factor.
  std::string out(content.size() + content.size() / 100 + 600, '\0');
  unsigned size = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(content.data()),
                               static_cast<unsigned>(content.size()), level, 0, 0) != BZ_OK)
    throw std::runtime_error("bzip2 failed");
  out.resize(size);
  return RawEntry{name, 12, 0, out, crc32_of(content), content.size()};
}

RawEntry lzma_entry(const std::string& name, const std::string& content, bool end_marker) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  // Allowing the end-of-payload marker makes the encoder write one; without it the stream ends
  // only at its known size.
  options.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) throw std::runtime_error("lzma encoder failed");
  std::string body(content.size() + content.size() / 2 + 1024, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(content.data());
  stream.avail_in = content.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(body.data());
  stream.avail_out = body.size();
  if (lzma_code(&stream, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma failed");
  body.resize(stream.total_out);
  lzma_end(&stream);
  // ZIP's LZMA data starts with a version, the length 5 of the properties, then the properties
  // themselves, before the raw stream.
  std::string out;
  put16(out, 0x0514);  // LZMA SDK 5.20, as 7-Zip writes
  put16(out, 5);
  // Packs lc, lp and pb into one byte: with lc 3, lp 0 and pb 2 it is (2*5+0)*9+3 = 93.
  out.push_back(static_cast<char>((options.pb * 5 + options.lp) * 9 + options.lc));
  put32(out, options.dict_size);
  out += body;
  // Flag 0x0002 tells the reader an end marker is present.
  return RawEntry{name,          14, static_cast<std::uint16_t>(end_marker ? 0x0002 : 0), out, crc32_of(content),
                  content.size()};
}

std::string sample_content(std::size_t size, std::uint32_t seed) {
  std::string out;
  out.reserve(size);
  // Xorshift state from the seed; the +1 keeps seed 0 from starting at zero, a state xorshift
  // never leaves.
  std::uint32_t state = seed * 2654435761u + 1;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  const std::string words[] = {"order ", "design ", "picture ", "custom ", "买家 ", "定制 ", "\n", "0123456789 "};
  while (out.size() < size) {
    switch (next() % 4) {
      case 0:  // noise
        for (int i = 0; i < 64 && out.size() < size; ++i) out.push_back(static_cast<char>(next()));
        break;
      case 1:  // text
        for (int i = 0; i < 16; ++i) out += words[next() % 8];
        break;
      case 2:  // a repeat from far back, up to the whole Deflate64 window
        if (out.size() > 1024) {
          // Copies byte by byte from up to 65536 back, so a length above the distance repeats the
          // overlap, e.g. distance 1 gives a run of one byte.
          std::size_t distance = 1 + next() % std::min<std::size_t>(out.size(), 65536);
          std::size_t length = 3 + next() % 300;
          for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
        }
        break;
      default:  // a run
        out.append(1 + next() % 200, static_cast<char>(next()));
        break;
    }
  }
  // Blocks may overshoot, so the result is cut to exactly size bytes.
  out.resize(size);
  return out;
}

std::string archive_of(const std::vector<RawEntry>& entries) {
  ZipWriter writer;
  for (const auto& entry : entries) writer.add(entry);
  return writer.finish();
}

}  // namespace ziptest
