/*
 * Finds an embedded file by its perfect-hash slot and brotli-decodes the body into a fresh string,
 * after lookup_in has normalised the path and confirmed the match.
 */
#include "assets/lookup.hpp"

#include <brotli/decode.h>

#include <memory>

namespace assets {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Accepts only a complete stream that fills exactly `plain_size` bytes with no input left over.
std::optional<std::string> decompress(std::string_view body, std::size_t plain_size) {
  // One call into a buffer of exactly plain_size: a body needing more room stops short and is
  // refused, and one yielding less leaves available_out above zero.
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string plain(plain_size, '\0');
  std::size_t available_in = body.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(body.data());
  std::size_t available_out = plain.size();
  auto next_out = reinterpret_cast<std::uint8_t*>(plain.data());
  const BrotliDecoderResult result =
      BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0 || available_out != 0) return std::nullopt;
  return plain;
}

}  // namespace

std::optional<std::string> lookup_in(const Table& table, std::string_view path) {
  // Also guards slot, which takes remainders by both sizes and would divide by zero on an empty
  // table.
  if (table.entries.empty() || table.displacements.empty()) return std::nullopt;
  std::string with_slash;
  if (!path.starts_with('/')) {
    with_slash.reserve(path.size() + 1);
    with_slash.append("/").append(path);
    path = with_slash;
  }
  const TableEntry& entry =
      table.entries[perfect_hash::slot(path, table.hash_key, table.displacements, table.entries.size())];
  // The hash sends any string to some slot, so an unknown path lands on another entry and only
  // this comparison rejects it.
  if (entry.path != path) return std::nullopt;
  return decompress(entry.body, entry.plain_size);
}

std::optional<std::string> lookup(std::string_view path) { return lookup_in(embedded_table(), path); }

}  // namespace assets
