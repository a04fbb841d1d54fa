/*
 * Checks the coastline and the painted band by drawing into small off-screen rasters and looking
 * at the result. Most tests attach a raster to a surface, prefill it with a colour the drawing
 * must replace, draw, and read back with getPixel; one counts setPixel calls instead. bitOf gives
 * the expected coastline straight from large_map_bits, and the shape test uses it without drawing
 * at all. Each raster is declared before the surface that points to it, so it is destroyed after
 * that surface.
 */
#include "bitmaps/bitmaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Colour;
using platform::Raster;
using platform::Surface;

// Rows are kMapBytesPerRow bytes apart, and a byte's lowest bit is its leftmost pixel: (10, 1) is
// bit 2 of byte kMapBytesPerRow + 1. Nothing checks the range, so callers keep x and y inside the
// map.
bool bitOf(int x, int y) {
  return ((large_map_bits[kMapBytesPerRow * y + x / 8] >> (x % 8)) & 1) != 0;
}

// Records every pixel write and passes it on to r's image. It draws into the image directly,
// with no raster attached, so that every write goes through setPixel.
class CountingSurface : public Surface {
 public:
  // The base class gets a pointer into r, so r has to outlive this surface.
  explicit CountingSurface(Raster* r) : Surface(&r->image()) {}
  void setPixel(int x, int y, Colour c) override {
    ++writes;
    Surface::setPixel(x, y, c);
  }
  long writes = 0;
};

TEST(Coastline, EveryPixelIsWhiteExactlyWhenItsBitIsSet) {
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  map->image().fill(1);  // all white: a pixel the rendering leaves alone shows up
  auto s = Surface::createCompatible();
  s->attach(map.get());
  renderCoastline(*s);
  int wrong = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      const Colour want = bitOf(x, y) ? platform::kWhite : platform::kBlack;
      const Colour got = s->getPixel(x, y);
      // The counter moves on a mismatch alone, as && stops before it otherwise. The first five
      // wrong pixels are printed, and later ones just add to the total checked below.
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") want " << want << " got " << got;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Row 0 has no set bit, so its black must come from the fill that starts the rendering, not from
  // a pixel write.
  for (int x = 0; x < kMapWidth; ++x) ASSERT_EQ(s->getPixel(x, 0), platform::kBlack) << "row 0, column " << x;
}

TEST(Coastline, WritesEightPixelsPerNonZeroByteAfterTheFill) {
  long nonZero = 0;
  for (unsigned char b : large_map_bits) nonZero += b != 0;
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  CountingSurface s(map.get());
  renderCoastline(s);
  // A byte 0x01 costs eight writes, its zero bits included, and a byte 0x00 costs none. The fill
  // must bypass setPixel, or the count would be higher.
  EXPECT_EQ(s.writes, 8 * nonZero);
}

// The compiled-in data is the generated world drawing, not some other array of that size.
TEST(Coastline, BuiltInDrawingHasTheShapeOfTheWorld) {
  int set = 0;
  std::vector<int> perRow(kMapHeight), perColumn(kMapWidth);
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      if (!bitOf(x, y)) continue;
      ++set;
      ++perRow[static_cast<std::size_t>(y)];
      ++perColumn[static_cast<std::size_t>(x)];
    }
  }
  EXPECT_GT(set, 11000);
  EXPECT_LT(set, 13500);
  for (int y = 0; y <= 10; ++y) EXPECT_EQ(perRow[static_cast<std::size_t>(y)], 0) << "row " << y;
  EXPECT_GT(perRow[11], 0) << "north coast of Greenland";
  EXPECT_GT(perRow[300], 0) << "Antarctica";
  for (int y = 312; y < kMapHeight; ++y) EXPECT_EQ(perRow[static_cast<std::size_t>(y)], 0) << "row " << y;
  for (int x = 0; x < kMapWidth; ++x) EXPECT_GT(perColumn[static_cast<std::size_t>(x)], 0) << "column " << x;
}

TEST(PaintTo, GreyBandWithABlackOutlineAndTheBrushRestored) {
  auto band = Raster::createColour(kMapWidth, 20);
  band->image().fill(qRgb(0x20, 0x40, 0x80));
  auto s = Surface::createCompatible();
  s->attach(band.get());
  // Keeps what this call returns, so that the same call after PaintTo can be compared with it.
  const platform::Brush* before = s->selectBrush(nullptr);
  PaintTo(*s, kMapWidth, 20, platform::kLightGrey);
  int wrong = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      const bool edge = x == 0 || x == kMapWidth - 1 || y == 0 || y == 19;
      const Colour want = edge ? platform::kBlack : platform::kLightGrey;
      const Colour got = s->getPixel(x, y);
      if (got != want && wrong++ < 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") want " << want << " got " << got;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(s->selectBrush(nullptr), before);
}

TEST(PaintTo, BlackOnMonoMapLeavesNoWhitePixel) {
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  map->image().fill(1);
  auto s = Surface::createCompatible();
  s->attach(map.get());
  PaintTo(*s, kMapWidth, kMapHeight, platform::kBlack);
  int white = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) white += s->getPixel(x, y) != platform::kBlack;
  }
  EXPECT_EQ(white, 0);
}

}  // namespace
