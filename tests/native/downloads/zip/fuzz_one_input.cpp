/*
 * Drives the zip reader and decoders with one fuzz input, picking among three paths by the first
 * byte. The first path opens the rest as a whole archive. The second feeds it to a single decoder.
 * The third builds a stored archive whose central records point where the input says, with offsets
 * shifted and sizes inflated, and then opens it. All decoded output shares one byte budget, which
 * drain lowers as it reads, so inputs that expand hugely still finish quickly. read_archive aborts
 * when the compressed sizes of the entries it opened add up to more than the archive holds, which
 * can only happen if opened entries share bytes.
 */
#include "fuzz_one_input.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "downloads/zip/central_directory.hpp"
#include "downloads/zip/decoder_factory.hpp"
#include "downloads/zip/memory_source.hpp"
#include "downloads/zip/zip_archive.hpp"

namespace ziptest {
namespace {

constexpr std::size_t kOutputBudget = 4 << 20;
constexpr std::size_t kMaxEntries = 64;
constexpr std::uint16_t kMethods[] = {0, 8, 9, 12, 14, 93};
constexpr std::uint8_t kOverlapTarget = 0xFF;

template <class Reader>
void drain(Reader& reader, std::size_t& budget) {
  // One 64 KiB buffer per call. Each read asks for no more than the remaining budget, so the
  // budget never wraps below zero.
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (budget > 0) {
    auto got = reader.read(std::span(buffer.data(), std::min(buffer.size(), budget)));
    // Both an error and a zero-byte read end the entry, so a decoder that keeps returning nothing
    // cannot loop forever.
    if (!got || got.value() == 0) return;
    budget -= got.value();
  }
}

// Entries that open never share bytes, so their stored data fits in the archive together.
void read_archive(std::span<const std::uint8_t> bytes) {
  auto archive = zip::ZipArchive::open(std::make_unique<zip::MemorySource>(bytes));
  if (!archive) return;
  zip::MemorySource source(bytes);
  // The central directory is read a second time to learn each entry's compressed size, because the
  // sizes of the opened entries are what the overlap check adds up.
  const auto records = zip::read_central_directory(source);
  std::uint64_t opened_bytes = 0;
  std::size_t budget = kOutputBudget;
  // Entry count is capped at 64, so an archive that claims thousands of records stays cheap.
  for (std::size_t i = 0; i < std::min(archive.value().size(), kMaxEntries); ++i) {
    auto entry = archive.value().open_entry(i);
    if (!entry) continue;
    // Only entries that opened are counted. If their compressed sizes add up to more than the
    // archive's length, at least two of them must cover the same bytes.
    opened_bytes += records.value()[i].compressed_size;
    drain(*entry.value(), budget);
  }
  if (opened_bytes > bytes.size()) {
    std::fprintf(stderr, "entries that share data were opened\n");
    std::abort();
  }
}

void put(std::string& out, std::uint64_t value, int bytes) {
  // Little-endian, low byte first: put(out, 0x0102, 2) appends 0x02 and then 0x01.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Stored local entries, then central records that point where the input says: at one of them,
// a few bytes off, and claiming a few bytes more than it holds. Random bytes rarely make a
// directory that reads, so this shape reaches the overlap check far more often.
std::string overlapping_archive(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return {};
  // 1 to 4 local entries and 1 to 24 records. Each record takes three spec bytes: which local
  // entry it points to, an offset shift, and extra claimed size.
  const std::size_t locals = 1 + bytes[0] % 4;
  const std::size_t records = 1 + bytes[1] % 24;
  bytes = bytes.subspan(2);
  if (bytes.size() < records * 3) return {};
  const auto specs = bytes.first(records * 3);
  const auto contents = bytes.subspan(records * 3);

  std::string out;
  struct Local {
    std::uint64_t offset;
    std::uint64_t size;
    std::uint32_t crc;
  };
  std::vector<Local> written;
  // The contents are split evenly and the last entry takes the remainder. For example, 10 bytes
  // over 3 locals gives pieces of 3, 3 and 4.
  const std::size_t piece = contents.size() / locals;
  for (std::size_t i = 0; i < locals; ++i) {
    const auto content = contents.subspan(i * piece, i + 1 == locals ? contents.size() - i * piece : piece);
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, content.data(), content.size()));
    written.push_back({out.size(), content.size(), crc});
    put(out, 0x04034B50, 4);
    put(out, 20, 2);
    put(out, 0, 4);  // flags and method: stored
    put(out, 0, 4);  // time and date
    put(out, crc, 4);
    put(out, content.size(), 4);
    put(out, content.size(), 4);
    put(out, 2, 2);
    put(out, 0, 2);
    // With at most 4 locals, each name is "l" plus one digit, matching the name length of 2
    // written just before.
    out += "l" + std::to_string(i);
    out.append(reinterpret_cast<const char*>(content.data()), content.size());
  }
  const std::uint64_t directory_at = out.size();
  for (std::size_t r = 0; r < records; ++r) {
    const Local& local = written[specs[r * 3] % locals];
    // The spec byte is read as signed, so a record's offset moves from -128 to 127 bytes around
    // its local header. For example, offset 32 with byte 0xFE gives 30.
    const std::int64_t shifted = static_cast<std::int64_t>(local.offset) + static_cast<std::int8_t>(specs[r * 3 + 1]);
    // Clamping keeps every offset inside the local entries, before the directory. directory_at is
    // at least 32, so subtracting 1 cannot wrap.
    const std::uint64_t offset = static_cast<std::uint64_t>(std::clamp<std::int64_t>(shifted, 0, directory_at - 1));
    // The claimed size exceeds the real data by 0 to 63 bytes, which lets a record reach into the
    // next local entry.
    const std::uint64_t size = local.size + specs[r * 3 + 2] % 64;
    put(out, 0x02014B50, 4);
    put(out, 20, 2);
    put(out, 20, 2);
    put(out, 0, 4);  // flags and method: stored
    put(out, 0, 4);  // time and date
    put(out, local.crc, 4);
    put(out, size, 4);
    put(out, size, 4);
    put(out, 2, 2);
    put(out, 0, 8);  // extra and comment lengths, disk, internal attributes
    put(out, 0, 4);  // external attributes
    put(out, offset, 4);
    // Taking r modulo 10 keeps each name at exactly two characters, matching the declared name
    // length of 2 even for up to 24 records.
    out += "r" + std::to_string(r % 10);
  }
  const std::uint64_t directory_size = out.size() - directory_at;
  // End record: disk numbers zero, the record count for this disk and in total, the directory's
  // size and offset, and no comment.
  put(out, 0x06054B50, 4);
  put(out, 0, 4);
  put(out, records, 2);
  put(out, records, 2);
  put(out, directory_size, 4);
  put(out, directory_at, 4);
  put(out, 0, 2);
  return out;
}

void decode(std::uint16_t method, std::span<const std::uint8_t> bytes) {
  zip::MemorySource source(bytes);
  zip::CompressedInput input(source, 0, bytes.size());
  zip::ZipEntry entry;
  entry.method = method;
  entry.compressed_size = bytes.size();
  // The declared uncompressed size is set to the whole budget, so output can only be cut short by
  // the budget or by the decoder itself.
  entry.uncompressed_size = kOutputBudget;
  auto decoder = zip::make_decoder(entry, input);
  if (!decoder) return;
  std::size_t budget = kOutputBudget;
  drain(*decoder.value(), budget);
}

}  // namespace

void fuzz_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  // 0xFF is checked before the modulo. Otherwise 255 % 7 = 3 would send it to the third decoder.
  if (data[0] == kOverlapTarget) {
    const std::string archive = overlapping_archive(rest);
    read_archive(std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()));
    return;
  }
  // The six methods plus the archive path make 7 choices. For example, a first byte of 8 gives 8 %
  // 7 = 1, which decodes with the first method in kMethods.
  unsigned target = data[0] % (1 + std::size(kMethods));
  if (target == 0)
    read_archive(rest);
  else
    decode(kMethods[target - 1], rest);
}

}  // namespace ziptest
