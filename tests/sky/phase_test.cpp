// The Moon's phase names from the elongation, and the ranges every result keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sky/sky.h"

namespace {

// The four principal phases each hold a 12-degree window, both ends included: 84 and 96 are still
// first quarter, 96.001 is already waxing gibbous. The new moon's window straddles zero, from 354
// round to 6. Input outside one turn is wrapped first, so -90 counts as 270 and 450 as 90.
TEST(Phase, OfElongation) {
  struct Case {
    double elongation;
    const char* want;
  } cases[] = {
      {0, "new moon"},       {6, "new moon"},       {6.001, "waxing crescent"}, {83.999, "waxing crescent"},
      {84, "first quarter"}, {96, "first quarter"}, {96.001, "waxing gibbous"}, {173.9, "waxing gibbous"},
      {174, "full moon"},    {186, "full moon"},    {186.1, "waning gibbous"},  {263.9, "waning gibbous"},
      {264, "last quarter"}, {276, "last quarter"}, {276.1, "waning crescent"}, {353.9, "waning crescent"},
      {354, "new moon"},     {359.999, "new moon"}, {-90, "last quarter"},      {450, "first quarter"},
  };
  for (const Case& c : cases) {
    // The std::string makes this a comparison of text, not of character pointers.
    EXPECT_EQ(std::string(sky::phaseName(sky::phaseOf(c.elongation))), c.want)
        << "elongation " << c.elongation;
  }
}

// Right ascensions and azimuths in [0, 360), sub-point longitudes in (-180, 180], the phase
// between 0 and 1, at instants and places round the globe (the poles and the antimeridian).
TEST(Ranges, HoldEverywhere) {
  const sky::Geo places[] = {{90, 0}, {-90, 180}, {0, -180}, {0, 180}, {52.52, 13.405}, {-33.92, 18.42}};
  // The step is about 112.27 days, so the hour of day moves by some 6.4 hours each time and the
  // sub-points fall on varied longitudes; 423 instants run from 1970 to late 2099.
  for (double t = 0; t < 4.1e9; t += 9.7e6) {
    const sky::SunPlace sun = sky::sunPlace(t);
    const sky::MoonPlace moon = sky::moonPlace(t);
    const sky::Geo subSun = sky::subSolarPoint(t), subMoon = sky::subLunarPoint(t);
    const sky::MoonPhase phase = sky::moonPhase(t);
    // A NaN fails these comparisons too.
    EXPECT_TRUE(sun.ra >= 0 && sun.ra < 360) << t;
    EXPECT_TRUE(moon.ra >= 0 && moon.ra < 360) << t;
    EXPECT_TRUE(subSun.lon > -180 && subSun.lon <= 180) << t;
    EXPECT_TRUE(subMoon.lon > -180 && subMoon.lon <= 180) << t;
    // The Sun's declination stays within the obliquity, about 23.44 degrees; the Moon's inclined
    // orbit takes it further, so subMoon.lat has no such check.
    EXPECT_TRUE(std::abs(subSun.lat) <= 23.5) << t;
    EXPECT_TRUE(phase.elongation >= 0 && phase.elongation < 360) << t;
    EXPECT_TRUE(phase.illumination >= 0 && phase.illumination <= 1) << t;
    const double st = sky::siderealTime(t);
    EXPECT_TRUE(st >= 0 && st < 360) << t;
    for (const sky::Geo& p : places) {
      const sky::Horizontal sh = sky::sunHorizontal(t, p), mh = sky::moonHorizontal(t, p);
      EXPECT_TRUE(sh.azimuth >= 0 && sh.azimuth < 360) << t;
      EXPECT_TRUE(mh.azimuth >= 0 && mh.azimuth < 360) << t;
      EXPECT_TRUE(std::abs(sh.altitude) <= 90 && std::abs(mh.altitude) <= 90) << t;
    }
  }
}

}  // namespace
