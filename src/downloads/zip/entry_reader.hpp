#pragma once

#include <memory>
#include <optional>
#include <string>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// One open entry: its decoded name and its decompressed bytes, checked against the recorded size
// and CRC-32 when the data ends.
class EntryReader {
 public:
  EntryReader(std::string name, std::uint32_t crc32, std::uint64_t size, std::unique_ptr<CompressedInput> input,
              std::unique_ptr<Decoder> decoder);

  const std::string& name() const { return name_; }
  std::uint64_t size() const { return expected_size_; }  // as recorded
  bool is_directory() const { return !name_.empty() && (name_.back() == '/' || name_.back() == '\\'); }

  // The next decompressed bytes; 0 once the entry has ended with its size and CRC-32 as recorded.
  support::Result<std::size_t> read(std::span<std::uint8_t> out);
  // The same as a view: decoded into `scratch` (never empty) or handed out of the decoder's own
  // buffer, valid until the next call; empty once the entry has ended as recorded.
  support::Result<std::span<const std::uint8_t>> next(std::span<std::uint8_t> scratch);

 private:
  // Counts and sums bytes about to be handed out; empty bytes mean the data ended.
  std::optional<std::string> check(std::span<const std::uint8_t> bytes);

  std::string name_;
  std::uint32_t expected_crc_;
  std::uint64_t expected_size_;
  std::unique_ptr<CompressedInput> input_;
  std::unique_ptr<Decoder> decoder_;
  std::uint32_t crc_ = 0;
  std::uint64_t produced_ = 0;
  bool ended_ = false;
};

}  // namespace zip
