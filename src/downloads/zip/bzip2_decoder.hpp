/*
 * Declares the method 12 decoder, which owns a libbz2 stream that it starts on the first read and
 * ends in its destructor; copying is disabled so that no two objects end the same stream.
 */
#pragma once

#include <bzlib.h>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 12: one bzip2 stream through libbz2.
class Bzip2Decoder : public Decoder {
 public:
  explicit Bzip2Decoder(CompressedInput& input) : input_(input) {}
  ~Bzip2Decoder() override;
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  CompressedInput& input_;
  bz_stream stream_{};
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace zip
