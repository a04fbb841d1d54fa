// The built-in 640 x 320 world coastline bitmap and its rendering into a map raster.
#pragma once

#include <cstdint>

#include "platform/surface.h"

inline constexpr int kMapWidth = 640;
inline constexpr int kMapHeight = 320;

// 320 rows of 80 bytes, XBM layout: bit 0 of a byte is its leftmost pixel; set = coastline.
extern const unsigned char large_map_bits[kMapWidth / 8 * kMapHeight];

// Fills (0, 0)-(right, bottom) of surface with a solid brush of colour, outlined by the current pen.
void PaintTo(platform::Surface& surface, int16_t right, int16_t bottom, platform::Colour colour);

// Renders large_map_bits into the raster attached to surface: black background, white coastline.
void renderCoastline(platform::Surface& surface);
