#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptest {

// One entry as it goes into a hand-built archive: the stored bytes are given as they are, so
// tests can write any method, damage the data or lie about sizes.
struct RawEntry {
  std::string name;  // the name's bytes
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::string stored;  // the compressed bytes
  std::uint32_t crc32 = 0;
  std::uint64_t size = 0;        // uncompressed
  bool data_descriptor = false;  // sizes and CRC after the data instead of in the local header
  // Hostile shapes: a central record without a local entry of its own, pointing at an earlier
  // entry's local header; and a central record claiming more stored bytes than were written.
  std::optional<std::size_t> points_at = std::nullopt;
  std::uint64_t claimed_extra = 0;
};

// Writes archives the way common tools do, optionally with ZIP64 records for every entry.
class ZipWriter {
 public:
  void add(RawEntry entry) { entries_.push_back(std::move(entry)); }
  std::string finish(bool zip64 = false) const;

 private:
  std::vector<RawEntry> entries_;
};

std::uint32_t crc32_of(const std::string& data);

// The archive of these entries, in this order.
std::string archive_of(const std::vector<RawEntry>& entries);

// Entries compressed with the named method; `name` is stored as given.
RawEntry stored_entry(const std::string& name, const std::string& content);
RawEntry deflate_entry(const std::string& name, const std::string& content);
RawEntry zstd_entry(const std::string& name, const std::string& content, std::uint16_t method = 93, int frames = 1);
// Streamed: no content size in the frame, a window of 2^window_log bytes, a content checksum.
RawEntry zstd_streamed_entry(const std::string& name, const std::string& content, int window_log);
// `level` is the block size in units of 100,000 bytes.
RawEntry bzip2_entry(const std::string& name, const std::string& content, int level = 9);
RawEntry lzma_entry(const std::string& name, const std::string& content, bool end_marker);

// Deterministic test content: text, runs and noise, with repeats at long distances.
std::string sample_content(std::size_t size, std::uint32_t seed = 1);

}  // namespace ziptest
