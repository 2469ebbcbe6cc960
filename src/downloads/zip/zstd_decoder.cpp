#include "downloads/zip/zstd_decoder.hpp"

namespace zip {

ZstdDecoder::~ZstdDecoder() { ZSTD_freeDCtx(context_); }

support::Result<std::size_t> ZstdDecoder::read(std::span<std::uint8_t> out) {
  using Count = support::Result<std::size_t>;
  if (context_ == nullptr) {
    context_ = ZSTD_createDCtx();
    if (context_ == nullptr) return Count::fail("out of memory");
  }
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  while (output.pos < output.size) {
    auto bytes = input_.available();
    if (!bytes) return Count::fail(bytes.error());
    if (bytes.value().empty() && !frame_open_) break;
    ZSTD_inBuffer input{bytes.value().data(), bytes.value().size(), 0};
    std::size_t produced_before = output.pos;
    std::size_t hint = ZSTD_decompressStream(context_, &output, &input);
    input_.consume(input.pos);
    if (ZSTD_isError(hint)) return Count::fail(ZSTD_getErrorName(hint));
    frame_open_ = hint != 0;
    if (bytes.value().empty() && frame_open_ && output.pos == produced_before) return Count::fail(kTruncatedData);
  }
  return Count::ok(output.pos);
}

}  // namespace zip
