#include "bitmaps/bitmaps.h"

// The generated file defines a static array named large_map_bits; rename it here so that the
// exported name can be the reference declared in bitmaps.h.
#define large_map_bits large_map_xbm_data
#include "bitmaps/large_map.xbm"
#undef large_map_bits

static_assert(large_map_width == kMapWidth && large_map_height == kMapHeight,
              "large_map.xbm is not 640 x 320");
static_assert(sizeof(large_map_xbm_data) == kMapBytesPerRow * kMapHeight,
              "large_map.xbm does not hold 320 rows of 80 bytes");

const unsigned char (&large_map_bits)[kMapBytesPerRow * kMapHeight] = large_map_xbm_data;

void PaintTo(platform::Surface& surface, int16_t right, int16_t bottom, platform::Colour colour) {
  const platform::Brush brush{colour};
  const platform::Brush* previous = surface.selectBrush(&brush);
  surface.rectangle(0, 0, right, bottom);
  surface.selectBrush(previous);
}

namespace {

// The bitmap's pixels in order, each through set(x, y, colour): a zero byte (eight black
// pixels, already painted) is skipped.
template <class Set>
void setCoastPixels(Set set) {
  for (int y = 0; y < kMapHeight; ++y) {
    for (int i = 0; i < kMapBytesPerRow; ++i) {
      const unsigned b = large_map_bits[kMapBytesPerRow * y + i];
      if (b == 0) continue;
      for (int j = 0; j < 8; ++j)
        set(8 * i + j, y, ((b >> j) & 1u) != 0 ? platform::kWhite : platform::kBlack);
    }
  }
}

}  // namespace

// A monochrome raster is written through its direct pixel access (tens of thousands of
// pixels; the surface's own calls cost several times the write each), anything else through
// the surface's pixel calls.
void renderCoastline(platform::Surface& surface) {
  PaintTo(surface, kMapWidth, kMapHeight, platform::kBlack);
  if (auto mono = surface.monoPixels())
    setCoastPixels([&](int x, int y, platform::Colour c) { mono->set(x, y, c); });
  else
    setCoastPixels([&](int x, int y, platform::Colour c) { surface.setPixel(x, y, c); });
}
