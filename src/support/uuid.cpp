/*
 * Fills 16 bytes from a per-thread 64-bit Mersenne Twister seeded once from random_device, sets
 * the version 4 and variant bits, and writes them as lower-case hex with hyphens before bytes 4,
 * 6, 8 and 10.
 */
#include "support/uuid.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace support {

std::string uuid_v4() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::array<uint8_t, 16> bytes{};
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    uint64_t r = engine();
    for (std::size_t j = 0; j < 8; ++j) bytes[i + j] = uint8_t(r >> (8 * j));
  }
  bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
  bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace support
