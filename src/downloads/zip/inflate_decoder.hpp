#pragma once

#include <zlib.h>

#include "downloads/zip/compressed_input.hpp"
#include "downloads/zip/decoder.hpp"

namespace zip {

// Method 8: raw Deflate through zlib's inflate; the only place that knows zlib's stream API.
class InflateDecoder : public Decoder {
 public:
  explicit InflateDecoder(CompressedInput& input) : input_(input) {}
  ~InflateDecoder() override;
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;

  support::Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  CompressedInput& input_;
  z_stream stream_{};
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace zip
