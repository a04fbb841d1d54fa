// Test support for the day/night engine: a map raster with its clean coastline copy, and a
// count of the pixels that differ from the clean map with a table's lit spans inverted. The
// spans are worked out here from their definition, independently of moveterm.
#pragma once

#include <QImage>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bitmaps/bitmaps.h"
#include "daynight/daynight.h"
#include "surface/surface.h"

namespace shading {

// True when column x of a row of half-width w is lit with the sub-sun meridian at column col:
// the 2w columns from (col - w + width) mod width rightward, wrapping. w < 0: unlit.
inline bool lit(int w, int col, int x, int width) {
  if (w < 0) return false;
  const int start = (col - w + width) % width;
  return (x - start + width) % width < 2 * w;
}

// Sets bits [lo, hi) of a row of 64-bit words (bit x of the row = pixel x, as in MonoLSB).
inline void setBits(std::uint64_t* words, int lo, int hi) {
  while (lo < hi) {
    const int bit = lo % 64;
    const int n = std::min(64 - bit, hi - lo);
    const std::uint64_t ones = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    words[lo / 64] |= ones << bit;
    lo += n;
  }
}

// Number of pixels of raster that differ from clean with the lit spans of table (one entry per
// row) at column col inverted. Both images are Format_MonoLSB, of a width that is a multiple
// of 64 and at most 1024.
inline long strayPixels(const QImage& raster, const QImage& clean, const int16_t* table, int col) {
  const int width = raster.width();
  const int words = width / 64;
  long stray = 0;
  std::uint64_t mask[16] = {};  // the row's lit span; cleared again word by word as it is used
  for (int y = 0; y < raster.height(); ++y) {
    const int w = table[y];
    if (w >= 0) {
      const int start = (col - w + width) % width;
      const int end = start + 2 * w;  // may pass width: the rest wraps to column 0
      setBits(mask, start, std::min(end, width));
      setBits(mask, 0, end - width);
    }
    const uchar* got = raster.constScanLine(y);
    const uchar* base = clean.constScanLine(y);
    for (int k = 0; k < words; ++k) {
      std::uint64_t g, b;
      std::memcpy(&g, got + 8 * k, 8);
      std::memcpy(&b, base + 8 * k, 8);
      const std::uint64_t diff = g ^ b ^ mask[k];
      mask[k] = 0;
      if (diff != 0) stray += std::popcount(diff);
    }
  }
  return stray;
}

// The 640 x 320 map raster on a memory surface, rendered with the coastline, and a copy of it
// as it was before any shading.
struct CoastlineMap {
  std::unique_ptr<platform::Raster> raster = platform::Raster::createMono(kMapWidth, kMapHeight);
  std::unique_ptr<platform::Surface> surface = platform::Surface::createCompatible();
  QImage clean;

  CoastlineMap() {
    surface->attach(raster.get());
    renderCoastline(*surface);
    clean = raster->image().copy();
  }
  const QImage& image() const { return raster->image(); }
  // Pixels that differ from the clean map with the shading that s says is drawn.
  long strayFor(const clockstate& s) const { return strayPixels(image(), clean, s.oldtable, s.drawnCol); }
};

// A clock record of its own (not clockblock), as makeClockContext leaves one: nothing drawn,
// no projection, and table contents that must not matter (filled with fill).
struct Record {
  clockstate s;

  explicit Record(std::int64_t now, int16_t fill = 7, int16_t width = kMapWidth,
                  int16_t height = kMapHeight) {
    makeClockContext(&s, width, height);
    std::fill(s.table, s.table + height, fill);
    std::fill(s.oldtable, s.oldtable + height, fill);
    s.now = now;
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
};

}  // namespace shading
