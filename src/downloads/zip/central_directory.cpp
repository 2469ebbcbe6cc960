/*
 * Finds a zip archive's end record near the tail of the file, follows a ZIP64 locator when one
 * sits in front of it, and reads the whole central directory in one pass into ZipEntry values.
 * ZIP64 extra fields supply the sizes and offsets stored as 0xFFFFFFFF. Every offset is moved by
 * the gap between where the directory is stated to start and where it actually lies, so archives
 * with bytes in front of them still read. Multi-disk archives and records that run past the
 * directory fail with a message.
 */
#include "downloads/zip/central_directory.hpp"

#include <algorithm>
#include <optional>

#include "downloads/zip/little_endian.hpp"

namespace zip {
namespace {

using Entries = support::Result<std::vector<ZipEntry>>;

constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t kEntrySignature = 0x02014B50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Where the central directory lies, as the end records state it.
struct DirectoryBounds {
  std::uint64_t entry_count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // where the directory really ends: the first end record
};

// A short read gives ok(false), so callers can tell truncation apart from a source error.
support::Result<bool> read_exact(ByteSource& source, std::uint64_t offset, void* buffer, std::size_t length) {
  auto got = source.read_at(offset, buffer, length);
  if (!got) return support::Result<bool>::fail(got.error());
  return support::Result<bool>::ok(got.value() == length);
}

// The end record nearest the end of the file whose comment reaches exactly to the end wins; a
// comment that runs short of the end is tolerated when nothing fits exactly.
support::Result<std::optional<std::uint64_t>> find_end_record(ByteSource& source) {
  using Found = support::Result<std::optional<std::uint64_t>>;
  std::uint64_t size = source.size();
  // A file shorter than one end record cannot contain one: this is reported as no record, not as
  // an error.
  if (size < kEndSize) return Found::ok(std::nullopt);
  // An end record's comment length is 16 bits, so the record lies within the last 22 + 65535
  // bytes.
  std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + kMaxComment));
  std::vector<std::uint8_t> tail(tail_size);
  std::uint64_t tail_start = size - tail_size;
  auto read = read_exact(source, tail_start, tail.data(), tail_size);
  if (!read) return Found::fail(read.error());
  if (!read.value()) return Found::fail("unexpected end of archive");
  std::optional<std::uint64_t> loose;
  // Scans backward from the last offset where a 22-byte record fits, so the record nearest the end
  // is tried first.
  for (std::size_t at = tail_size - kEndSize + 1; at-- > 0;) {
    if (load_u32(&tail[at]) != kEndSignature) continue;
    std::size_t comment = load_u16(&tail[at + 20]);
    // An exact fit: a record 30 bytes from the end with comment length 8 ends on the file's last
    // byte.
    if (at + kEndSize + comment == tail_size) return Found::ok(tail_start + at);
    // Only the nearest record with a short comment is kept as a fallback; records whose comment
    // would run past the end are skipped.
    if (at + kEndSize + comment < tail_size && !loose) loose = tail_start + at;
  }
  return Found::ok(loose);
}

support::Result<DirectoryBounds> read_bounds(ByteSource& source, std::uint64_t end_at) {
  using Bounds = support::Result<DirectoryBounds>;
  std::uint8_t end[kEndSize];
  auto read = read_exact(source, end_at, end, kEndSize);
  if (!read) return Bounds::fail(read.error());
  DirectoryBounds bounds;
  // Offsets 10, 12 and 16 hold the total entry count, the directory size and the directory offset.
  bounds.entry_count = load_u16(end + 10);
  bounds.size = load_u32(end + 12);
  bounds.offset = load_u32(end + 16);
  bounds.end = end_at;
  // The disk numbers at offsets 4 and 6 must both be zero.
  bool multi_disk = load_u16(end + 4) != 0 || load_u16(end + 6) != 0;

  // A ZIP64 locator, when present, sits directly in front of the end record.
  if (end_at >= kZip64LocatorSize) {
    std::uint8_t locator[kZip64LocatorSize];
    read = read_exact(source, end_at - kZip64LocatorSize, locator, kZip64LocatorSize);
    if (!read) return Bounds::fail(read.error());
    if (read.value() && load_u32(locator) == kZip64LocatorSignature) {
      // The disk holding the ZIP64 record must be 0, and the total disk count at most 1.
      if (load_u32(locator + 4) != 0 || load_u32(locator + 16) > 1)
        return Bounds::fail("multi-disk archives are not supported");
      std::uint64_t zip64_at = load_u64(locator + 8);
      std::uint8_t record[kZip64EndSize];
      // A ZIP64 record stated to lie after the end record is treated as not found.
      read =
          zip64_at <= end_at ? read_exact(source, zip64_at, record, kZip64EndSize) : support::Result<bool>::ok(false);
      if (!read) return Bounds::fail(read.error());
      if (!read.value() || load_u32(record) != kZip64EndSignature)
        return Bounds::fail("ZIP64 end of central directory record not found");
      multi_disk = load_u32(record + 16) != 0 || load_u32(record + 20) != 0;
      bounds.entry_count = load_u64(record + 32);
      bounds.size = load_u64(record + 40);
      bounds.offset = load_u64(record + 48);
      // With ZIP64 the directory ends where the ZIP64 end record begins.
      bounds.end = zip64_at;
    }
  }
  if (multi_disk) return Bounds::fail("multi-disk archives are not supported");
  // This check keeps the subtraction in read_central_directory from wrapping.
  if (bounds.size > bounds.end) return Bounds::fail("central directory size is out of range");
  return Bounds::ok(bounds);
}

// Applies the ZIP64 extended-information field to the values that overflowed their 32 bits.
bool apply_zip64_extra(const std::uint8_t* extra, std::size_t length, bool wants_size, bool wants_compressed,
                       bool wants_offset, ZipEntry& entry) {
  // Walks the extra field's id and length blocks; a block whose length exceeds what remains makes
  // the field invalid.
  for (std::size_t at = 0; at + 4 <= length;) {
    std::uint16_t id = load_u16(extra + at);
    std::size_t field = load_u16(extra + at + 2);
    at += 4;
    if (field > length - at) return false;
    if (id == kZip64ExtraId) {
      std::size_t used = 0;
      auto take = [&](std::uint64_t& value) {
        if (used + 8 > field) return false;
        value = load_u64(extra + at + used);
        used += 8;
        return true;
      };
      // The values appear in the fixed order uncompressed size, compressed size, offset, and only
      // those whose 32-bit fields overflowed are present.
      if (wants_size && !take(entry.uncompressed_size)) return false;
      if (wants_compressed && !take(entry.compressed_size)) return false;
      if (wants_offset && !take(entry.local_header_offset)) return false;
      return true;
    }
    at += field;
  }
  // Having no ZIP64 block is acceptable only when no field needed it.
  return !wants_size && !wants_compressed && !wants_offset;
}

}  // namespace

Entries read_central_directory(ByteSource& source) {
  auto end_at = find_end_record(source);
  if (!end_at) return Entries::fail(end_at.error());
  if (!end_at.value()) return Entries::fail("end of central directory record not found");
  auto bounds = read_bounds(source, *end_at.value());
  if (!bounds) return Entries::fail(bounds.error());
  const DirectoryBounds& dir = bounds.value();

  // Bytes before the archive move the whole directory back by the same amount.
  std::uint64_t directory_start = dir.end - dir.size;
  if (dir.offset > directory_start) return Entries::fail("central directory offset is out of range");
  // For example, a directory stated at 1000 but found at 1100 gives a shift of 100, which is added
  // to every local header offset.
  std::uint64_t shift = directory_start - dir.offset;
  // Each record takes at least 46 bytes, so a larger count cannot fit and is refused before it
  // sizes the reserve.
  if (dir.entry_count > dir.size / kEntrySize)
    return Entries::fail("central directory is too small for its entry count");

  std::vector<std::uint8_t> records(static_cast<std::size_t>(dir.size));
  auto read = read_exact(source, directory_start, records.data(), records.size());
  if (!read) return Entries::fail(read.error());
  if (!read.value()) return Entries::fail("unexpected end of archive");

  std::vector<ZipEntry> entries;
  entries.reserve(static_cast<std::size_t>(dir.entry_count));
  std::size_t at = 0;
  for (std::uint64_t index = 0; index < dir.entry_count; ++index) {
    if (records.size() - at < kEntrySize || load_u32(&records[at]) != kEntrySignature)
      return Entries::fail("invalid central directory record " + std::to_string(index));
    const std::uint8_t* record = &records[at];
    std::size_t name_length = load_u16(record + 28);
    std::size_t extra_length = load_u16(record + 30);
    std::size_t comment_length = load_u16(record + 32);
    // Compared with the bytes left after the fixed part; the three lengths are 16-bit, so their
    // sum cannot overflow.
    if (records.size() - at - kEntrySize < name_length + extra_length + comment_length)
      return Entries::fail("central directory record " + std::to_string(index) + " runs past the directory");
    ZipEntry entry;
    entry.flags = load_u16(record + 8);
    entry.method = load_u16(record + 10);
    entry.crc32 = load_u32(record + 16);
    entry.compressed_size = load_u32(record + 20);
    entry.uncompressed_size = load_u32(record + 24);
    entry.local_header_offset = load_u32(record + 42);
    entry.raw_name.assign(reinterpret_cast<const char*>(record + kEntrySize), name_length);
    // A 32-bit field holding 0xFFFFFFFF means the real value is in the ZIP64 extra field.
    bool wants_size = entry.uncompressed_size == 0xFFFFFFFF;
    bool wants_compressed = entry.compressed_size == 0xFFFFFFFF;
    bool wants_offset = entry.local_header_offset == 0xFFFFFFFF;
    if (!apply_zip64_extra(record + kEntrySize + name_length, extra_length, wants_size, wants_compressed, wants_offset,
                           entry))
      return Entries::fail("invalid ZIP64 extra field in central directory record " + std::to_string(index));
    // The entry must start before the directory, measured in stated offsets, before the shift is
    // added.
    if (entry.local_header_offset > directory_start - shift)
      return Entries::fail("local header offset of entry " + std::to_string(index) + " is out of range");
    entry.local_header_offset += shift;
    entries.push_back(std::move(entry));
    // The next record begins right after this one's name, extra field and comment.
    at += kEntrySize + name_length + extra_length + comment_length;
  }
  return Entries::ok(std::move(entries));
}

}  // namespace zip
