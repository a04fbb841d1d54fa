// Projection of the sun's lit region into a half-width table, one entry per raster row.
#include <cmath>

#include "astro/astro.h"
#include "daynight/daynight.h"

namespace {

constexpr double kTraceStart = -1.5707963267948966;  // rad, the double nearest -pi/2
constexpr double kTraceEnd = 1.5707963267948966;     // rad, the double nearest +pi/2
constexpr double kTraceLimit = 1.5717963267948964;   // rad, pi/2 + 0.001: admits the 101st point
constexpr double kTraceStep = 0.031415926535897934;  // rad, pi/100

constexpr int16_t kUnreached = -1;

// Truncation toward zero, keeping 16 bits.
int16_t toInt16(double v) {
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

// Stores a half-width for a level (rows counted upward from the bottom row). A level of
// `height` (row -1, met when the trace starts exactly on the pole) lies outside the table
// and is dropped; 0 is stored as 1 because 0 is no valid entry.
void put(int16_t* table, int16_t height, int32_t level, int32_t halfw) {
  const int32_t row = height - 1 - level;
  if (row < 0 || row >= height) return;
  table[row] = static_cast<int16_t>(halfw == 0 ? 1 : halfw);
}

}  // namespace

void projillum(int16_t* table, int16_t width, int16_t height, double dec) {
  for (int16_t r = 0; r < height; ++r) table[r] = kUnreached;

  // The trace runs along the terminator of a sun at -dec; mirroring the rows puts it on the
  // terminator of the real sun.
  const double s = std::sin(-(dec * kDegToRad));
  const double c = std::cos(-(dec * kDegToRad));

  int16_t prevLevel = 0;
  int16_t prevHalfw = 0;
  bool first = true;
  // The accumulated t of the last (101st) point ends a few ulps past pi/2, where cos(t) turns
  // negative and the longitude flips; that point is evaluated on pi/2 itself.
  for (double t = kTraceStart; t <= kTraceLimit; t += kTraceStep) {
    const double tp = t > kTraceEnd ? kTraceEnd : t;
    const double x = -s * std::sin(tp);
    const double y = std::cos(tp);
    const double z = c * std::sin(tp);
    const double lon = (y == 0.0 && x == 0.0) ? 0.0 : std::atan2(y, x) / kDegToRad;  // deg, 0..180
    const double lat = std::asin(z) / kDegToRad;                                     // deg
    const int16_t level = toInt16(height - (height / 180.0) * (lat + 90.0));
    const int16_t halfw = toInt16((width / 360.0) * lon);

    if (first) {
      first = false;
    } else if (level == prevLevel) {
      put(table, height, level, halfw);
    } else {
      // Linear interpolation from the previous point: its row and the rows between are
      // written, the row of this point is left to the next segment.
      const int16_t dh = static_cast<int16_t>(halfw - prevHalfw);
      const int16_t dl = static_cast<int16_t>(level - prevLevel);
      const double slope = static_cast<double>(dh) / static_cast<double>(dl);
      const int step = dl > 0 ? 1 : -1;
      for (int i = prevLevel; i != level; i += step) {
        const int16_t hw = toInt16(prevHalfw + std::floor(slope * (i - prevLevel) + 0.5));
        put(table, height, i, hw);
      }
    }
    prevLevel = level;
    prevHalfw = halfw;
  }

  // Pole fill: on the polar-day side, the first reached row and every row beyond it are
  // fully lit. A negative zero counts as north.
  const int full = width / 2;
  const int mid = height / 2;
  const int start = dec >= 0 ? 0 : height - 1;
  const int step = dec >= 0 ? 1 : -1;
  for (int r = start; r != mid; r += step) {
    if (table[r] != kUnreached) {
      for (int k = start; k != r + step; k += step) table[k] = static_cast<int16_t>(full);
      return;
    }
  }
}
