// The built-in 640 x 320 world coastline bitmap and its rendering into a map raster.
#pragma once

#include <cstdint>

#include "surface/surface.h"

inline constexpr int kMapWidth = 640;   // pixels; column x is longitude -180 + x * 360 / 640 degrees
inline constexpr int kMapHeight = 320;  // pixels; row y is latitude 90 - y * 180 / 320 degrees
inline constexpr int kMapBytesPerRow = kMapWidth / 8;

// 320 rows of 80 bytes, row 0 first, no padding. XBM layout: bit 0 of a byte is its leftmost
// pixel; a set bit is coastline. Generated from Natural Earth 1:50m land (bitmaps/large_map.xbm).
extern const unsigned char (&large_map_bits)[kMapBytesPerRow * kMapHeight];

// Fills (0, 0)-(right, bottom) of surface, right and bottom exclusive, with a solid brush of
// colour (0x00BBGGRR) outlined by the surface's current pen (black, 1 pixel on a fresh
// memory surface). The surface's brush is the same afterwards.
void PaintTo(platform::Surface& surface, int16_t right, int16_t bottom, platform::Colour colour);

// Renders large_map_bits into the (640 x 320) raster attached to surface: all black, then for
// every non-zero byte its 8 pixels, white for a set bit and black for a clear one. All-zero
// bytes are skipped, so the built-in drawing costs 8 writes per non-zero byte.
void renderCoastline(platform::Surface& surface);
