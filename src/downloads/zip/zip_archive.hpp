#pragma once

#include <memory>
#include <vector>

#include "downloads/zip/byte_source.hpp"
#include "downloads/zip/entry_prefetch.hpp"
#include "downloads/zip/entry_reader.hpp"
#include "downloads/zip/zip_entry.hpp"

namespace zip {

// A ZIP archive read through its central directory; entries are opened by index.
class ZipArchive {
 public:
  // Reads the central directory; the error says what is wrong with it.
  static support::Result<ZipArchive> open(std::unique_ptr<ByteSource> source);

  std::size_t size() const { return entries_.size(); }

  // Refused for a damaged local header, an encrypted entry, an unknown method, a name that
  // cannot be decoded, or data that overlaps another entry's. The reader must not outlive the archive.
  support::Result<std::unique_ptr<EntryReader>> open_entry(std::size_t index);

 private:
  ZipArchive(std::shared_ptr<ByteSource> source, std::vector<ZipEntry> entries, std::vector<bool> overlapping)
      : source_(source),
        entries_(std::move(entries)),
        overlapping_(std::move(overlapping)),
        prefetch_(std::make_unique<EntryPrefetch>(source)) {}

  support::Result<std::uint64_t> data_offset(const ZipEntry& entry) const;
  void decode_ahead(std::size_t index);

  std::shared_ptr<ByteSource> source_;
  std::vector<ZipEntry> entries_;
  std::vector<bool> overlapping_;
  std::unique_ptr<EntryPrefetch> prefetch_;
  std::size_t considered_ = 0;  // entries below this were offered for decoding ahead
};

}  // namespace zip
