#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace assets {

inline constexpr int default_icon_width = 16;
inline constexpr int default_icon_height = 16;
inline constexpr std::size_t default_icon_size = default_icon_width * default_icon_height * 4;

// The window icon for windows that set none: 16 x 16 pixels, RGBA, 8 bits a channel, rows top to bottom.
std::span<const std::uint8_t, default_icon_size> default_icon();

}  // namespace assets
