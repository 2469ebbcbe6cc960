/*
 * Explains a refused decode by rescanning the input for its first problem: Base64 text is checked
 * for symbols, then length, then padding, and UTF-8 bytes are walked one announced sequence at a
 * time.
 */
#include "cipher/decode_faults.hpp"

#include <cstdint>

#include "support/utf8.hpp"

namespace cipher {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reports the byte as a decimal number: 'B' at offset 1 gives "66, offset 1."
std::string symbol_at(std::string_view text, std::size_t offset) {
  return std::to_string(uint8_t(text[offset])) + ", offset " + std::to_string(offset) + ".";
}

// Length that the lead byte announces; 1 for a byte that cannot start a sequence.
std::size_t announced_length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

}  // namespace

std::string describe_base64_fault(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=' && alphabet.find(text[i]) == std::string_view::npos)
      return "Invalid symbol " + symbol_at(text, i);
  }
  if (text.size() % 4 != 0) return "Invalid input length.";
  const std::size_t first_pad = text.find('=');
  if (first_pad != std::string_view::npos &&
      (first_pad + 2 < text.size() || text.find_first_not_of('=', first_pad) != std::string_view::npos)) {
    return "Invalid padding";
  }
  // Reached only when symbols, length and padding all pass, so the last data symbol before any
  // padding is blamed; for "AB==" that is offset 1.
  const std::size_t last = (first_pad == std::string_view::npos ? text.size() : first_pad) - 1;
  return "Invalid last symbol " + symbol_at(text, last);
}

std::string describe_utf8_fault(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t length = announced_length(uint8_t(bytes[i]));
    // substr clips at the end, so a cut-off sequence fails here; the index returned is where the
    // first failing sequence starts.
    if (!support::is_valid_utf8(bytes.substr(i, length))) break;
    i += length;
  }
  return "invalid utf-8 sequence from index " + std::to_string(i);
}

}  // namespace cipher
