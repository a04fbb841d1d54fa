// Redraw of the day/night shading: lit pixels are shown inverted, so moving the shading means
// inverting the symmetric difference of the old and new lit spans, row by row.
//
// A lit span of half-width w >= 0 at sub-sun column n covers the 2w pixels from column
// (n - w + width) mod width rightward, wrapping from width - 1 to 0. Negative half-widths are
// unlit rows. Callers keep width even and positive, every half-width <= width/2, and both
// columns >= 0 (oldCol only matters when some old entry is lit).

#include "daynight/daynight.h"
#include "platform/surface.h"

void xspan(platform::Surface& surface, int16_t y, int16_t left, int16_t count, int16_t width) {
  if (count == 0) return;
  left = static_cast<int16_t>(left % width);
  if (left + count > width) {
    // Run past the right edge: the part up to the edge, then the rest from column 0.
    xspan(surface, y, left, static_cast<int16_t>(width - left), width);
    xspan(surface, y, 0, static_cast<int16_t>(left + count - width), width);
    return;
  }
  for (int x = left; x < left + count; ++x) {
    // One read and one write per pixel; anything that is not exactly black reads as white.
    const bool black = surface.getPixel(x, y) == platform::kBlack;
    surface.setPixel(x, y, black ? platform::kWhite : platform::kBlack);
  }
}

void moveterm(platform::Surface& surface, const int16_t* table, int16_t newCol, int16_t* oldtable,
              int16_t oldCol, int16_t width, int16_t height) {
  // Spans are handled as [first, last] on an unwrapped axis: first in 0 .. width-1, last up
  // to 2*width - 2; xspan folds positions past width - 1 back to the left edge.
  const auto span = [&](int16_t y, int left, int count) {
    xspan(surface, y, static_cast<int16_t>(left), static_cast<int16_t>(count), width);
  };
  for (int16_t i = 0; i < height; ++i) {
    const int next = table[i];
    const int old = oldtable[i];
    if (next < 0) {
      if (old >= 0) span(i, (oldCol - old + width) % width, 2 * old);
    } else if (old < 0) {
      span(i, (newCol - next + width) % width, 2 * next);
    } else {
      // Fully lit before and after: every column stays lit whatever the move.
      if (old == next && next == width / 2) continue;
      int oldFirst = (oldCol - old + width) % width;
      int oldLast = oldFirst + 2 * old - 1;
      const int newFirst = (newCol - next + width) % width;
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
