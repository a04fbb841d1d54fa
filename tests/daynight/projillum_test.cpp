// Projection of the lit region into the half-width table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "daynight/daynight.h"

namespace {

constexpr int16_t kW = 640;
constexpr int16_t kH = 320;

std::vector<int16_t> project(double dec, int16_t width = kW, int16_t height = kH, int16_t fill = -1) {
  std::vector<int16_t> table(static_cast<size_t>(height), fill);
  projillum(table.data(), width, height, dec);
  return table;
}

// Declinations across the whole range, with the values near 0 where the trace starts on the
// pole or its last point is most sensitive.
std::vector<double> sweepDeclinations(double step) {
  std::vector<double> decs = {-0.0, 1e-300, -1e-300, 1e-12, -1e-12, 1e-9, -1e-9, 6e-7, -6e-7, 1e-6, -1e-6};
  for (double d = -90.0; d <= 90.0 + 1e-9; d += step) decs.push_back(d);
  return decs;
}

TEST(Projillum, RowsOf640x320) {
  struct Case {
    const char* name;
    double dec;
    int first, last;  // rows, inclusive
    int16_t want;
  };
  const std::vector<Case> cases = {
      {"June: polar day", 23.44, 0, 41, 320},
      {"June: first traced row", 23.44, 42, 42, 296},
      {"June: last lit row", 23.44, 278, 278, 1},
      {"June: polar night", 23.44, 279, 319, -1},
      {"December: polar night", -23.44, 0, 40, -1},
      {"December: first lit row", -23.44, 41, 41, 8},
      {"December: last traced row", -23.44, 277, 277, 304},
      {"December: polar day", -23.44, 278, 319, 320},
      // Sun on the equator: the trace starts on the pole (row -1, dropped); the rows after it
      // are still written, so only row 0 is filled as polar day. The last point lies on the
      // other pole and its row is never written.
      {"equinox: north pole row", 0.0, 0, 0, 320},
      {"equinox: quarter of the width", 0.0, 1, 318, 160},
      {"equinox: south pole row", 0.0, 319, 319, -1},
  };
  for (const Case& c : cases) {
    const std::vector<int16_t> table = project(c.dec);
    for (int r = c.first; r <= c.last; ++r) {
      SCOPED_TRACE(std::string(c.name) + ", row " + std::to_string(r));
      EXPECT_EQ(table[static_cast<size_t>(r)], c.want);
    }
  }
}

TEST(Projillum, EquatorIsAQuarterOfTheWidth) {
  for (double dec = -23.5; dec <= 23.5; dec += 0.01) {
    const std::vector<int16_t> table = project(dec);
    for (size_t r : {size_t{159}, size_t{160}}) {
      ASSERT_TRUE(table[r] == 159 || table[r] == 160) << "dec " << dec << " row " << r << " got " << table[r];
    }
  }
}

TEST(Projillum, EntriesAreValidAndGrowTowardThePolarDay) {
  // Every entry is -1 or 1 .. width/2, and the half-width never shrinks on the way from the
  // polar-night pole to the polar-day pole (north for dec >= 0, south for dec < 0). Below
  // about -89.44 deg the whole trace lies on rows 159 and 160, which the southward pole fill
  // does not examine, so the order is only checked up to 89 deg.
  for (double dec : sweepDeclinations(0.01)) {
    const std::vector<int16_t> table = project(dec);
    const bool north = dec >= 0.0;  // also for -0.0
    for (size_t r = 0; r < table.size(); ++r) {
      const int16_t v = table[r];
      ASSERT_TRUE(v == -1 || (v >= 1 && v <= kW / 2)) << "dec " << dec << " row " << r << " got " << v;
      if (r == 0 || std::fabs(dec) > 89.0) continue;
      const int16_t prev = table[r - 1];
      if (north) {
        ASSERT_LE(v, prev) << "dec " << dec << " row " << r;
      } else {
        ASSERT_GE(v, prev) << "dec " << dec << " row " << r;
      }
    }
  }
}

TEST(Projillum, SouthPoleRowsJustBeforeTheEquinox) {
  // The last traced point is taken on the pole, so row 317 carries the interpolated
  // half-width toward the polar day instead of a notch of 1 .. 20.
  for (double dec : {-0.56, -0.5, -0.3, -0.1, -0.01, -1e-4, -1e-7, -1e-12}) {
    const std::vector<int16_t> table = project(dec);
    SCOPED_TRACE("dec " + std::to_string(dec));
    EXPECT_GE(table[317], 213);
    EXPECT_LE(table[317], 233);
    EXPECT_EQ(table[318], 320);
    EXPECT_EQ(table[319], 320);
  }
}

TEST(Projillum, DependsOnlyOnItsArguments) {
  // Whatever the table held before, every entry is rewritten, including 0, which a table
  // never holds and a careless fill could leave behind.
  for (double dec : {23.44, -23.44, 0.0, -0.3, 89.0}) {
    const std::vector<int16_t> fresh = project(dec);
    for (int16_t fill : {int16_t{0}, int16_t{-1}, int16_t{12345}}) {
      SCOPED_TRACE("dec " + std::to_string(dec) + " fill " + std::to_string(fill));
      EXPECT_EQ(project(dec, kW, kH, fill), fresh);
    }
  }
}

TEST(Projillum, WritesOnlyInsideTheTableForAnySize) {
  // Each table is allocated with exactly `height` entries; the sanitizer build turns a write
  // to row -1 or row `height` into a failure.
  std::vector<int16_t> widths = {2, 4, 6, 8, 10, 16, 30, 64, 100, 640, 1000, 8000};
  std::vector<int16_t> heights = {2, 3, 4, 5, 7, 10, 16, 31, 50, 99, 180, 319, 320, 321, 1000, 4001};
  const std::vector<double> decs = {-90.0, -89.99, -60.0, -23.44, -1.0,  -0.56, -6e-7, -1e-9, -0.0, 0.0,
                                    1e-9,  6e-7,   0.56,  1.0,    23.44, 45.0,  66.5,  89.99, 90.0};
  for (int16_t w : widths) {
    for (int16_t h : heights) {
      for (double dec : decs) {
        const std::vector<int16_t> table = project(dec, w, h, 777);
        for (size_t r = 0; r < table.size(); ++r) {
          const int16_t v = table[r];
          ASSERT_TRUE(v == -1 || (v >= 1 && v <= w / 2))
              << w << "x" << h << " dec " << dec << " row " << r << " got " << v;
        }
      }
    }
  }
}

}  // namespace
