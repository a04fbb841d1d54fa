// Redraw of the day/night shading: lit pixels are shown inverted, so moving the shading means
// inverting the symmetric difference of the old and new lit spans, row by row.
//
// A lit span of half-width w >= 0 at sub-sun column n covers the 2w pixels from column
// (n - w + width) mod width rightward, wrapping from width - 1 to 0. Negative half-widths are
// unlit rows. Callers keep width even and positive, every half-width <= width/2, and both
// columns >= 0 (oldCol only matters when some old entry is lit).

#include "daynight/daynight.h"
#include "surface/surface.h"

namespace {

// v mod width for v >= 0. Every value reduced here is below 2 * width or just at it, so a
// subtraction or two replaces the much slower division (there are two per row per move).
inline int wrap(int v, int width) {
  while (v >= width) v -= width;
  return v;
}

// The new colour is computed without a branch: whether a pixel at the end of a span is black
// follows the coastline and the shading, which no branch predictor can guess.
inline platform::Colour inverted(platform::Colour c) {
  return platform::kWhite * static_cast<platform::Colour>(c == platform::kBlack);
}

// Pixel access through the surface's own (virtual) calls: any surface, a test's included.
struct SurfacePixels {
  platform::Surface& surface;
  platform::Colour get(int x, int y) const { return surface.getPixel(x, y); }
  void set(int x, int y, platform::Colour c) { surface.setPixel(x, y, c); }
};

// Inverts columns [x0, x1) of row y, left to right: one read and one write per pixel, and
// anything that does not read as exactly black counts as white.
template <class Pixels>
inline void invertRun(Pixels& pixels, int y, int x0, int x1) {
  for (int x = x0; x < x1; ++x) pixels.set(x, y, inverted(pixels.get(x, y)));
}

// xspan's work, shared with moveterm so that its many one-pixel runs cost no call: count
// pixels from left mod width, the part up to the right edge first, then the rest from 0.
template <class Pixels>
inline void invertSpan(Pixels& pixels, int y, int left, int count, int width) {
  if (count == 0) return;
  left = wrap(left, width);
  if (left + count > width) {
    invertRun(pixels, y, left, width);
    invertRun(pixels, y, 0, left + count - width);
  } else {
    invertRun(pixels, y, left, left + count);
  }
}

template <class Pixels>
void redraw(Pixels& pixels, const int16_t* table, int16_t newCol, int16_t* oldtable, int16_t oldCol,
            int16_t width, int16_t height);

}  // namespace

// A monochrome raster on a plain surface is read and written through its direct pixel access
// (a moved column costs hundreds of single-pixel inversions); anything else through the
// surface's pixel calls.
void xspan(platform::Surface& surface, int16_t y, int16_t left, int16_t count, int16_t width) {
  if (auto mono = surface.monoPixels()) {
    invertSpan(*mono, y, left, count, width);
  } else {
    SurfacePixels pixels{surface};
    invertSpan(pixels, y, left, count, width);
  }
}

void moveterm(platform::Surface& surface, const int16_t* table, int16_t newCol, int16_t* oldtable,
              int16_t oldCol, int16_t width, int16_t height) {
  if (auto mono = surface.monoPixels()) {
    redraw(*mono, table, newCol, oldtable, oldCol, width, height);
  } else {
    SurfacePixels pixels{surface};
    redraw(pixels, table, newCol, oldtable, oldCol, width, height);
  }
}

namespace {

template <class Pixels>
void redraw(Pixels& pixels, const int16_t* table, int16_t newCol, int16_t* oldtable, int16_t oldCol,
            int16_t width, int16_t height) {
  // Spans are handled as [first, last] on an unwrapped axis: first in 0 .. width-1, last up
  // to 2*width - 2; xspan folds positions past width - 1 back to the left edge.
  const auto span = [&](int y, int left, int count) { invertSpan(pixels, y, left, count, width); };
  for (int16_t i = 0; i < height; ++i) {
    const int next = table[i];
    const int old = oldtable[i];
    if (next < 0) {
      if (old >= 0) span(i, wrap(oldCol - old + width, width), 2 * old);
    } else if (old < 0) {
      span(i, wrap(newCol - next + width, width), 2 * next);
    } else {
      // Fully lit before and after: every column stays lit whatever the move.
      if (old == next && next == width / 2) continue;
      int oldFirst = wrap(oldCol - old + width, width);
      int oldLast = oldFirst + 2 * old - 1;
      const int newFirst = wrap(newCol - next + width, width);
      const int newLast = newFirst + 2 * next - 1;
      if (oldLast < newFirst || newLast < oldFirst) {
        // Disjoint on the unwrapped axis (they may still share pixels once wrapped; those
        // are toggled twice and stay lit).
        span(i, oldFirst, oldLast - oldFirst + 1);
        span(i, newFirst, newLast - newFirst + 1);
      } else {
        // Overlapping: toggle the parts of each span outside the other. Each test sees the
        // ends trimmed by the tests before it.
        if (oldFirst < newFirst) {
          span(i, oldFirst, newFirst - oldFirst);
          oldFirst = newFirst;
        }
        if (oldLast > newLast) {
          span(i, newLast + 1, oldLast - newLast);
          oldLast = newLast;
        }
        if (newFirst < oldFirst) span(i, newFirst, oldFirst - newFirst);
        if (newLast > oldLast) span(i, oldLast + 1, newLast - oldLast);
      }
    }
    oldtable[i] = table[i];
  }
}

}  // namespace
