/*
 * Wraps a decoder so that every batch of bytes, whether copied into the caller's span by read or
 * viewed through next, passes check before it leaves. check keeps a running length and CRC-32, and
 * on the empty batch that marks the end it compares both with the recorded values. Once that final
 * check passes, ended_ makes every later call answer empty without touching the decoder.
 */
#include "downloads/zip/entry_reader.hpp"

#include <libdeflate.h>

namespace zip {

EntryReader::EntryReader(std::string name, std::uint32_t crc32, std::uint64_t size,
                         std::unique_ptr<CompressedInput> input, std::unique_ptr<Decoder> decoder)
    : name_(std::move(name)),
      expected_crc_(crc32),
      expected_size_(size),
      input_(std::move(input)),
      decoder_(std::move(decoder)) {}

support::Result<std::size_t> EntryReader::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  if (ended_ || out.empty()) return Count::ok(0);
  auto got = decoder_->read(out);
  if (!got) return got;
  if (auto failed = check(out.first(got.value()))) return Count::fail(*failed);
  return Count::ok(got.value());
}

support::Result<std::span<const std::uint8_t>> EntryReader::next(std::span<std::uint8_t> scratch) {
  using Bytes = support::Result<std::span<const std::uint8_t>>;
  if (ended_ || scratch.empty()) return Bytes::ok({});
  auto got = decoder_->next(scratch);
  if (!got) return got;
  if (auto failed = check(got.value())) return Bytes::fail(*failed);
  return got;
}

std::optional<std::string> EntryReader::check(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    // An end short of the recorded size is a failure, and ended_ stays false.
    if (produced_ != expected_size_) return "entry data is shorter than its recorded size";
    // crc_ starts at 0, the initial value libdeflate_crc32 takes, so an empty entry matches only a
    // recorded CRC of 0.
    if (crc_ != expected_crc_) return "CRC-32 mismatch";
    ended_ = true;
    return std::nullopt;
  }
  // Checked before anything is written, so a lying archive cannot fill the disk past its own word.
  if (bytes.size() > expected_size_ - produced_) return "entry data is longer than its recorded size";
  // expected_size_ - produced_ above never underflows, because produced_ grows only after passing
  // that test.
  produced_ += bytes.size();
  crc_ = libdeflate_crc32(crc_, bytes.data(), bytes.size());
  return std::nullopt;
}

}  // namespace zip
