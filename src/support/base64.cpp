/*
 * Encodes bytes to padded standard base64 and decodes only its canonical form. Both directions use
 * one alphabet: encoding indexes it with 6-bit groups, and decoding looks characters up in a table
 * built from it at compile time.
 */
#include "support/base64.hpp"

#include <array>
#include <cstdint>

namespace support {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_values() {
  std::array<int8_t, 256> values{};
  // Every character outside the alphabet, '=' included, maps to -1 and is refused by the decoder.
  values.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return values;
}

constexpr auto values = make_values();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Four characters per started group of three bytes: 5 bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += alphabet[n & 63];
  }
  // One byte left gives two characters and "=="; two bytes left give three characters and "=";
  // none left adds nothing.
  if (i + 1 == bytes.size()) {
    uint32_t n = uint8_t(bytes[i]) << 16;
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += alphabet[n >> 18];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Only trailing '=' counts as padding; an '=' anywhere else reads as a data character and is
  // refused.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t data_chars = last ? 4 - padding : 4;
    uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int v = 0;
      if (j < data_chars) {
        v = values[static_cast<unsigned char>(text[i + j])];
        if (v < 0) return std::nullopt;
      } else if (text[i + j] != '=') {
        return std::nullopt;
      }
      n = (n << 6) | uint32_t(v);
    }
    // Two data characters carry 12 bits, of which 8 are used; three carry 18, of which 16 are
    // used. The unused low bits must be zero, as an encoder leaves them.
    if (data_chars == 2 && (n & 0xFFFF) != 0) return std::nullopt;
    if (data_chars == 3 && (n & 0xFF) != 0) return std::nullopt;
    out += char(n >> 16);
    if (data_chars >= 3) out += char((n >> 8) & 0xFF);
    if (data_chars == 4) out += char(n & 0xFF);
  }
  return out;
}

}  // namespace support
