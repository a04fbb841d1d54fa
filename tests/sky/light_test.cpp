// Twilight classes: of an altitude, their PGM bytes, and the per-pixel world raster against the
// altitude computed directly at each pixel's centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "sky/sky.h"

namespace {

// Multiplying by this turns degrees into radians for sin and cos, and dividing turns the result of
// asin back into degrees.
constexpr double kDeg = std::numbers::pi / 180.0;

// Pairs each bound with an altitude just below it, because a bound belongs to the brighter class:
// -0.833 is still Day and -0.8331 is already Civil.
TEST(Light, OfAltitude) {
  struct Case {
    double altitude;
    sky::Light want;
  } cases[] = {
      {90, sky::Light::Day},
      {-0.833, sky::Light::Day},
      {-0.8331, sky::Light::Civil},
      {-6, sky::Light::Civil},
      {-6.0001, sky::Light::Nautical},
      {-12, sky::Light::Nautical},
      {-12.0001, sky::Light::Astronomical},
      {-18, sky::Light::Astronomical},
      {-18.0001, sky::Light::Night},
      {-90, sky::Light::Night},
  };
  for (const Case& c : cases) {
    // The casts make a failure print the two classes as plain numbers.
    EXPECT_EQ(static_cast<int>(sky::lightOf(c.altitude)), static_cast<int>(c.want))
        << "altitude " << c.altitude;
  }
}

TEST(Light, PgmValues) {
  struct Case {
    sky::Light light;
    int want;
  } cases[] = {{sky::Light::Day, 255},
               {sky::Light::Civil, 170},
               {sky::Light::Nautical, 113},
               {sky::Light::Astronomical, 57},
               {sky::Light::Night, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(sky::pgmValue(c.light), c.want) << "class " << static_cast<int>(c.light);
  }
}

// Pixels whose class differs from that of the true altitude at the point the grid puts the
// pixel at, (x + offsetX, y + offsetY) pixel units from the top left corner, leaving out those
// within 0.01 degrees of a bound.
long wrongPixels(const std::vector<sky::Light>& raster, int w, int h, sky::Geo sub, double offsetX = 0.5,
                 double offsetY = 0.5) {
  constexpr double kBounds[] = {sky::kHorizon, sky::kCivil, sky::kNautical, sky::kAstronomical};
  long wrong = 0;
  for (int y = 0; y < h; ++y) {
    // Row 0 is the northernmost. With h = 320 and offsetY = 0.5 its centre lies at 90 - 0.5 * 180
    // / 320 = 89.71875 degrees, and row 319 mirrors it at -89.71875.
    const double lat = 90.0 - (y + offsetY) * 180.0 / h;
    for (int x = 0; x < w; ++x) {
      const double lon = -180.0 + (x + offsetX) * 360.0 / w;
      // Sine of the Sun's altitude, from the spherical law of cosines between the pixel and the
      // sub-solar point. At the sub-solar point itself it is sin² + cos² = 1, an altitude of 90
      // degrees.
      const double s = std::sin(lat * kDeg) * std::sin(sub.lat * kDeg) +
                       std::cos(lat * kDeg) * std::cos(sub.lat * kDeg) * std::cos((lon - sub.lon) * kDeg);
      // Rounding can carry s slightly past 1 or -1, where asin would return NaN, hence the clamp.
      const double alt = std::asin(std::clamp(s, -1.0, 1.0)) / kDeg;
      bool nearBound = false;
      for (double b : kBounds) nearBound = nearBound || std::abs(alt - b) <= 0.01;
      // Rows are stored one after another from the top. The cast comes before the multiplication
      // so that the index is computed in size_t, not int.
      if (!nearBound && raster[static_cast<std::size_t>(y) * w + x] != sky::lightOf(alt)) ++wrong;
    }
  }
  return wrong;
}

struct Instant {
  const char* name;
  double utc;
};
// Equinoxes put the sub-solar latitude near 0 and solstices near 23.4 degrees north or south, so
// the class boundaries are tried at both extremes of tilt.
const Instant kInstants[] = {
    {"March equinox 2026", 1774018000},      // 2026-03-20T14:46:40Z
    {"June solstice 2026", 1782043200},      // 2026-06-21T12:00:00Z
    {"September equinox 2026", 1790121900},  // 2026-09-23T00:05:00Z
    {"December solstice 2026", 1797886200},  // 2026-12-21T20:50:00Z
    {"1987-05-04T03:17:00Z", 547096620},    {"2077-11-30T23:59:59Z", 3405542399},
};

TEST(Light, RasterMatchesTheAltitudeAtEachPixelCentre) {
  // Besides the usual 2:1 maps, these try a single pixel centred on latitude 0, longitude 0, odd
  // dimensions, and a raster taller than it is wide.
  const struct { int w, h; } sizes[] = {{640, 320}, {1920, 960}, {1, 1}, {7, 5}, {333, 1000}};
  for (const Instant& at : kInstants) {
    const sky::Geo sub = sky::subSolarPoint(at.utc);
    for (const auto& size : sizes) {
      // A pixel that fillLight skipped would keep 99 and be counted as wrong, whereas a
      // zero-filled raster might match a real class by chance.
      std::vector<sky::Light> raster(static_cast<std::size_t>(size.w) * size.h, sky::Light{99});
      ASSERT_TRUE(sky::fillLight(sub, size.w, size.h, raster));
      EXPECT_EQ(wrongPixels(raster, size.w, size.h, sub), 0)
          << "case " << at.name << ", " << size.w << "x" << size.h;
    }
  }
}

// The check above tells a grid off by half a pixel either way, in either direction.
TEST(Light, HalfPixelOffIsCaught) {
  for (const Instant& at : kInstants) {
    const sky::Geo sub = sky::subSolarPoint(at.utc);
    // A pixel here spans 0.5625 degrees, so half a pixel is about 0.28 degrees, far more than the
    // 0.01 degrees wrongPixels leaves out around each bound.
    constexpr int w = 640, h = 320;
    std::vector<sky::Light> raster(static_cast<std::size_t>(w) * h);
    ASSERT_TRUE(sky::fillLight(sub, w, h, raster));
    EXPECT_GT(wrongPixels(raster, w, h, sub, 0.0, 0.5), 0) << "case " << at.name << ", columns at left edges";
    EXPECT_GT(wrongPixels(raster, w, h, sub, 1.0, 0.5), 0)
        << "case " << at.name << ", columns at right edges";
    EXPECT_GT(wrongPixels(raster, w, h, sub, 0.5, 0.0), 0) << "case " << at.name << ", rows at top edges";
    EXPECT_GT(wrongPixels(raster, w, h, sub, 0.5, 1.0), 0) << "case " << at.name << ", rows at bottom edges";
  }
}

// The PGM file of a raster: its header, then one byte per pixel, row 0 first.
TEST(Light, PgmBytes) {
  // Six pixels covering all five classes; 3x2, 1x6 and 6x1 all use them up, so only the header may
  // differ between those results.
  const std::vector<sky::Light> raster = {sky::Light::Day,   sky::Light::Civil,        sky::Light::Nautical,
                                          sky::Light::Night, sky::Light::Astronomical, sky::Light::Day};
  // The bytes are the PgmValues numbers in hex: 255, 170, 113, 0, 57, 255. Night's zero byte is
  // appended as its own string because a literal converted to std::string ends at the first zero.
  const std::string want = std::string("P5\n3 2\n255\n") + "\xFF\xAA\x71" + std::string(1, '\0') + "\x39\xFF";
  EXPECT_EQ(sky::pgmBytes(raster, 3, 2), want);
  EXPECT_EQ(sky::pgmBytes(raster, 1, 6),
            std::string("P5\n1 6\n255\n") + "\xFF\xAA\x71" + std::string(1, '\0') + "\x39\xFF")
      << "one column";
  EXPECT_EQ(sky::pgmBytes(raster, 6, 1),
            std::string("P5\n6 1\n255\n") + "\xFF\xAA\x71" + std::string(1, '\0') + "\x39\xFF")
      << "one row";
  // More classes than pixels is accepted, and just the first w * h are written.
  EXPECT_EQ(sky::pgmBytes(raster, 1, 1), "P5\n1 1\n255\n\xFF") << "one pixel";
  EXPECT_EQ(sky::pgmBytes(raster, 7, 1), "") << "classes too few";
  EXPECT_EQ(sky::pgmBytes(raster, 0, 2), "") << "zero width";
  // The product is 2^60, which wraps to 0 in 32 bits and would then pass a plain comparison with
  // the raster's size.
  EXPECT_EQ(sky::pgmBytes(raster, 1 << 30, 1 << 30), "") << "overflowing product";
}

TEST(Light, RasterRefusesBadSizesAndLeavesTheBufferAlone) {
  // Twelve pixels match the negative case on purpose: -4 * -3 is also 12, so checking the product
  // alone would let it through. The 4x4 case needs 16.
  std::vector<sky::Light> raster(12, sky::Light::Civil);
  const struct {
    const char* name;
    int w, h;
  } cases[] = {{"zero width", 0, 3},
               {"zero height", 4, 0},
               {"negative", -4, -3},
               {"buffer too small", 4, 4},
               {"overflowing product", 1 << 30, 1 << 30}};
  for (const auto& c : cases) {
    EXPECT_FALSE(sky::fillLight({0, 0}, c.w, c.h, raster)) << "case " << c.name;
    for (sky::Light l : raster) ASSERT_EQ(l, sky::Light::Civil) << "case " << c.name;
  }
}

}  // namespace
