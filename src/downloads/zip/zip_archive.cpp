/*
 * Opens a ZIP archive from its central directory, flagging entries whose data overlaps another's,
 * and opens entries by index as EntryReaders. Each open checks the name, encryption, overlap and
 * local header, then reuses a decoder EntryPrefetch already started or makes a new one, and may
 * start decoding later entries ahead.
 */
#include "downloads/zip/zip_archive.hpp"

#include <algorithm>

#include "downloads/zip/central_directory.hpp"
#include "downloads/zip/cp437.hpp"
#include "downloads/zip/decoder_factory.hpp"
#include "downloads/zip/little_endian.hpp"
#include "downloads/zip/overlapping_entries.hpp"
#include "support/utf8.hpp"

namespace zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034B50;
// The fixed part of a local header; the name length sits at offset 26 and the extra field's length
// at 28.
constexpr std::size_t kLocalHeaderSize = 30;

support::Result<std::string> decode_name(const ZipEntry& entry) {
  using Name = support::Result<std::string>;
  // A NUL would silently cut the name short at the file system.
  if (entry.raw_name.find('\0') != std::string::npos) return Name::fail("entry name contains a NUL byte");
  // Without the UTF-8 flag the name bytes are taken as code page 437.
  if ((entry.flags & ZipEntry::kUtf8Name) == 0) return Name::ok(cp437_to_utf8(entry.raw_name));
  if (!support::is_valid_utf8(entry.raw_name)) return Name::fail("entry name is not valid UTF-8");
  return Name::ok(entry.raw_name);
}

}  // namespace

support::Result<ZipArchive> ZipArchive::open(std::unique_ptr<ByteSource> source) {
  auto entries = read_central_directory(*source);
  if (!entries) return support::Result<ZipArchive>::fail(entries.error());
  auto overlapping = overlapping_entries(*source, entries.value());
  return support::Result<ZipArchive>::ok(
      ZipArchive(std::move(source), std::move(entries.value()), std::move(overlapping)));
}

support::Result<std::uint64_t> ZipArchive::data_offset(const ZipEntry& entry) const {
  using Offset = support::Result<std::uint64_t>;
  std::uint8_t header[kLocalHeaderSize];
  auto got = source_->read_at(entry.local_header_offset, header, sizeof header);
  if (!got) return Offset::fail(got.error());
  if (got.value() != sizeof header || load_u32(header) != kLocalSignature)
    return Offset::fail("invalid local file header");
  // The local name and extra lengths may differ from the central directory's, so they come from
  // this header: a header at 100 with a 10-byte name and 4 extra bytes puts the data at 144.
  std::uint64_t data_offset =
      entry.local_header_offset + kLocalHeaderSize + load_u16(header + 26) + load_u16(header + 28);
  // Comparing against size minus offset, only after the first test, keeps the sum from
  // overflowing.
  if (data_offset > source_->size() || entry.compressed_size > source_->size() - data_offset)
    return Offset::fail("entry data runs past the end of the archive");
  return Offset::ok(data_offset);
}

void ZipArchive::decode_ahead(std::size_t index) {
  // Starts after both this entry and every entry already offered, so each entry is offered at most
  // once; index 3 with depth 2 and nothing offered yet looks at 4 and 5.
  std::size_t next = std::max(considered_, index + 1);
  for (; next < entries_.size() && next <= index + prefetch_->depth() && prefetch_->has_room(); ++next) {
    const ZipEntry& entry = entries_[next];
    if (overlapping_[next] || !EntryPrefetch::suits(entry) || !decode_name(entry)) continue;
    auto offset = data_offset(entry);
    if (offset) prefetch_->start(next, entry, offset.value());
  }
  // Entries skipped above count as offered; one the loop stopped at for lack of room is offered
  // again later.
  considered_ = next;
}

support::Result<std::unique_ptr<EntryReader>> ZipArchive::open_entry(std::size_t index) {
  using Opened = support::Result<std::unique_ptr<EntryReader>>;
  if (index >= entries_.size()) return Opened::fail("no entry " + std::to_string(index));
  const ZipEntry& entry = entries_[index];
  auto name = decode_name(entry);
  if (!name) return Opened::fail(name.error());
  if (entry.flags & ZipEntry::kEncrypted) return Opened::fail("encrypted entries are not supported");
  if (overlapping_[index]) return Opened::fail("entry data overlaps another entry (possible zip bomb)");
  auto offset = data_offset(entry);
  if (!offset) return Opened::fail(offset.error());

  auto input = std::make_unique<CompressedInput>(*source_, offset.value(), entry.compressed_size);
  std::unique_ptr<Decoder> ahead = prefetch_->take(index);
  // Only an entry that suits prefetching moves the decode-ahead window.
  if (EntryPrefetch::suits(entry)) decode_ahead(index);
  auto decoder = ahead ? support::Result<std::unique_ptr<Decoder>>::ok(std::move(ahead)) : make_decoder(entry, *input);
  if (!decoder) return Opened::fail(decoder.error());
  return Opened::ok(std::make_unique<EntryReader>(std::move(name.value()), entry.crc32, entry.uncompressed_size,
                                                  std::move(input), std::move(decoder.value())));
}

}  // namespace zip
