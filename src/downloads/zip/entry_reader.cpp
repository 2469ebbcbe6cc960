#include "downloads/zip/entry_reader.hpp"

#include <zlib.h>

namespace zip {

EntryReader::EntryReader(std::string name, std::uint32_t crc32, std::uint64_t size, std::unique_ptr<CompressedInput> input,
                         std::unique_ptr<Decoder> decoder)
    : name_(std::move(name)), expected_crc_(crc32), expected_size_(size), input_(std::move(input)), decoder_(std::move(decoder)) {}

support::Result<std::size_t> EntryReader::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  if (ended_ || out.empty()) return Count::ok(0);
  auto got = decoder_->read(out);
  if (!got) return got;
  std::size_t count = got.value();
  if (count == 0) {
    if (produced_ != expected_size_) return Count::fail("entry data is shorter than its recorded size");
    if (crc_ != expected_crc_) return Count::fail("CRC-32 mismatch");
    ended_ = true;
    return Count::ok(0);
  }
  // Checked before anything is written, so a lying archive cannot fill the disk past its own word.
  if (count > expected_size_ - produced_) return Count::fail("entry data is longer than its recorded size");
  produced_ += count;
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, out.data(), count));
  return Count::ok(count);
}

}  // namespace zip
