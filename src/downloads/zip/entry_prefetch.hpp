#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "downloads/zip/byte_source.hpp"
#include "downloads/zip/decoder.hpp"
#include "downloads/zip/zip_entry.hpp"

namespace zip {

// Decodes the next few small BZIP2 and LZMA entries on the blocking pool while the reader writes the current
// one: such an entry is a single block, which nothing else can decode side by side. The entry's
// decoder hands out what the decode produced (at most one byte past the recorded size), or only the
// decoder's error when the data is damaged, so the entry's size and CRC checks still decide.
class EntryPrefetch {
 public:
  struct Decoded {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when the data ended well
  };

  explicit EntryPrefetch(std::shared_ptr<ByteSource> source);

  // Whether decoding the entry ahead pays and keeps memory small.
  static bool suits(const ZipEntry& entry);

  // Decodes ahead run at most this many at once; when that many are running, entries pass undecoded,
  // so an extraction that skips its entries does not wait for them.
  bool has_room() const { return *running_ < depth_; }
  std::size_t depth() const { return depth_; }
  void start(std::size_t index, const ZipEntry& entry, std::uint64_t data_offset);

  // The decoder of a started entry, handing out what the decode produced; null when it was not started.
  std::unique_ptr<Decoder> take(std::size_t index);

 private:
  std::shared_ptr<ByteSource> source_;  // shared with the decodes, which may end after the archive
  std::size_t depth_;
  std::shared_ptr<std::atomic<std::size_t>> running_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::map<std::size_t, std::shared_future<Decoded>> decodes_;
};

}  // namespace zip
