// Julian dates, sidereal time, Kepler's equation and the sun's position.
#include "astro/astro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

std::tm calendar(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return tm;
}

// One argument, one wanted result.
struct ValueCase {
  const char* name;
  double arg;
  double want;
};

TEST(Jdate, KnownDates) {
  struct Case {
    const char* name;
    int year, month, day;
    int32_t want;
  };
  const std::vector<Case> cases = {
      {"J2000 day", 2000, 1, 1, 2451545},
      {"Unix epoch", 1970, 1, 1, 2440588},
      {"1900 (not a leap year)", 1900, 1, 1, 2415021},
      {"leap day", 1992, 2, 29, 2448682},
      {"day after the leap day", 1992, 3, 1, 2448683},
      {"Gregorian century leap year", 1600, 3, 1, 2305508},
      // Divisions truncate toward zero: for years before 0 this is a day later than floor
      // division (and than the proleptic calendar) would give.
      {"negative year truncates", -1, 3, 1, 1720755},
      {"Jan of a negative year", -1, 1, 1, 1720696},
      // The year sum is formed in 16 bits: 1900 + 30868 = 32768 wraps to -32768.
      {"year sum wraps at 16 bits", 32768, 1, 1, -10247205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jdate(calendar(c.year, c.month, c.day)), c.want);
  }
}

TEST(Jdate, MatchesTheCLibraryCalendarEveryDay1900To2100) {
  // Julian day number = 2440588 + days since 1970-01-01, for each date gmtime produces.
  const std::int64_t first = -2208988800;  // 1900-01-01 00:00 UTC, s since 1970
  const std::int64_t last = 4133894400;    // 2101-01-01 00:00 UTC
  for (std::int64_t t = first; t < last; t += 86400) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
    const int32_t want = static_cast<int32_t>(2440588 + t / 86400);
    ASSERT_EQ(jdate(tm), want) << "date " << tm.tm_year + 1900 << "-" << tm.tm_mon + 1 << "-" << tm.tm_mday;
  }
}

TEST(Jtime, KnownInstants) {
  constexpr double kTol = 1e-9;  // days (86 us)
  struct Case {
    const char* name;
    std::tm tm;
    double want;
  };
  const std::vector<Case> cases = {
      {"J2000 noon", calendar(2000, 1, 1, 12), 2451545.0},
      {"Unix epoch midnight", calendar(1970, 1, 1), 2440587.5},
      {"last second of a day (86399 s)", calendar(2000, 1, 1, 23, 59, 59), 2451545.499988426},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(jtime(c.tm), c.want, kTol);
  }
}

TEST(Jtime, MatchesSecondsSince1970) {
  constexpr double kTol = 1e-9;  // days; one ulp of a Julian date is 4.7e-10
  // Irregular steps reach every hour, minute and second across 1900-2100.
  for (std::int64_t t = -2208988800; t < 4133894400; t += 7919 * 61 + 37) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    ASSERT_NE(gmtime_r(&tt, &tm), nullptr);
    const double want = 2440587.5 + static_cast<double>(t) / 86400.0;
    ASSERT_NEAR(jtime(tm), want, kTol) << "t = " << t;
  }
}

TEST(Gmst, KnownInstants) {
  constexpr double kTol = 1e-6;  // h
  const std::vector<ValueCase> cases = {
      {"J2000 noon", 2451545.0, 18.697353},
      {"Unix epoch", 2440587.5, 6.681962},
      {"wraps past 24 h six hours later", 2451545.25, 0.713781},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(gmst(c.arg), c.want, kTol);
  }
}

TEST(Gmst, StaysWithinOneDay1900To2100) {
  // About 5.3 million instants at irregular fractions of the day, plus each 0h UT and the
  // double just before it, where the polynomial part jumps.
  double lo = 24.0;
  double hi = 0.0;
  auto check = [&](double jd) {
    const double h = gmst(jd);
    lo = std::min(lo, h);
    hi = std::max(hi, h);
    return h >= 0.0 && h < 24.0;
  };
  for (double jd = 2415020.0; jd < 2488070.0; jd += 0.0137) {
    ASSERT_TRUE(check(jd)) << "jd = " << jd << " gmst = " << gmst(jd);
  }
  for (double day = 2415020.5; day < 2488070.0; day += 1.0) {
    ASSERT_TRUE(check(day)) << "jd = " << day;
    const double before = std::nextafter(day, 0.0);
    ASSERT_TRUE(check(before)) << "jd = " << before;
  }
  EXPECT_LT(lo, 0.01);
  EXPECT_GT(hi, 23.99);
}

TEST(Gmst, RunsAtTheSiderealRateThroughEveryMinuteOfTheDay) {
  // A sidereal day is 23 h 56 min 4.0905 s of UT: each UT minute adds 1/60 h times
  // 86400 / 86164.0905 to the sidereal time, also across 0h UT and late in the UT day, where
  // the day of the 0h UT term and the hours since it must change at the same instant.
  constexpr double kRate = 86400.0 / 86164.0905;  // sidereal h / UT h
  constexpr double kTol = 1e-6;                   // h
  for (double day : {2440587.5, 2451544.5, 2460310.5}) {
    for (int minute = -30; minute < 24 * 60 + 30; ++minute) {
      const double jd = day + minute / 1440.0;
      double step = gmst(jd + 1.0 / 1440.0) - gmst(jd);
      if (step < 0) step += 24.0;
      ASSERT_NEAR(step, kRate / 60.0, kTol) << "jd " << day << " + " << minute << " min";
    }
  }
}

TEST(Kepler, Values) {
  // Wanted values: Newton's iteration run independently, stopped after the iteration whose
  // starting residual was within 1e-6. One more or one fewer iteration moves the result by
  // more than the tolerance.
  constexpr double kTol = 1e-14;  // rad
  struct Case {
    const char* name;
    double m, ecc;
    double want;
  };
  const std::vector<Case> cases = {
      {"zero anomaly, circular", 0.0, 0.0, 0.0},
      {"zero anomaly, eccentric", 0.0, 0.9, 0.0},
      {"circular orbit: E = M", 123.0, 0.0, 123.0 * kDegToRad},
      {"quarter turn, Earth's orbit (3 iterations)", 90.0, 0.01675104, 1.5875450173603756},
      {"ecc 0.5 (3 iterations)", 10.0, 0.5, 0.34241379057019994},
      {"ecc 0.5, negative anomaly", -10.0, 0.5, -0.34241379057019994},
      {"half turn", 180.0, 0.5, std::numbers::pi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(kepler(c.m, c.ecc), c.want, kTol);
  }
}

TEST(Kepler, SolvesTheEquation) {
  // E - ecc sin E = M to well within the 1e-6 stop threshold, any anomaly, ecc up to 0.9.
  constexpr double kTol = 1e-9;  // rad
  double worst = 0.0;
  for (int ei = 0; ei <= 90; ++ei) {
    const double ecc = ei / 100.0;
    for (double m = -720.0; m <= 720.0; m += 2.9) {
      const double e = kepler(m, ecc);
      worst = std::max(worst, std::fabs(e - ecc * std::sin(e) - m * kDegToRad));
    }
  }
  EXPECT_LT(worst, kTol);
}

TEST(ReduceAngle, Values) {
  const std::vector<ValueCase> cases = {
      {"two turns", 720.0, 0.0},
      {"minus one turn", -360.0, 0.0},
      {"inside the turn", 359.5, 359.5},
      {"negative", -90.0, 270.0},
      {"several turns", 1000.25, 280.25},
      {"just below 0 rounds to 360", -1e-15, 360.0},
      {"2^-44 below 0 stays below 360", -std::ldexp(1.0, -44), 360.0 - std::ldexp(1.0, -44)},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reduceAngle(c.arg), c.want);
  }
}

struct SunCase {
  const char* name;
  double jd;
  int16_t nutation;
  double ra, dec, rv, lon;  // NaN: not checked
};

TEST(Sunpos, KnownInstants) {
  constexpr double kTolDeg = 1e-4;  // deg
  constexpr double kTolAu = 1e-6;   // AU
  const double no = std::nan("");
  const std::vector<SunCase> cases = {
      {"J2000", 2451545.0, 0, 281.2921, -23.0333, 0.983307, 280.3815},
      {"J2000 with nutation", 2451545.0, 1, 281.2816, -23.0326, 0.983307, 280.3719},
      {"June solstice 1992", jtime(calendar(1992, 6, 21, 12)), 0, no, 23.4398, no, no},
      {"December solstice 1992", jtime(calendar(1992, 12, 21, 12)), 0, no, -23.4401, no, no},
      {"March equinox 1992: longitude past 360", jtime(calendar(1992, 3, 20, 12)), 0, 0.1227, 0.0532, no,
       360.1337},
  };
  for (const SunCase& c : cases) {
    SCOPED_TRACE(c.name);
    double ra = 0, dec = 0, rv = 0, lon = 0;
    sunpos(c.jd, c.nutation, &ra, &dec, &rv, &lon);
    if (!std::isnan(c.ra)) {
      EXPECT_NEAR(ra, c.ra, kTolDeg) << "ra";
    }
    if (!std::isnan(c.dec)) {
      EXPECT_NEAR(dec, c.dec, kTolDeg) << "dec";
    }
    if (!std::isnan(c.rv)) {
      EXPECT_NEAR(rv, c.rv, kTolAu) << "rv";
    }
    if (!std::isnan(c.lon)) {
      EXPECT_NEAR(lon, c.lon, kTolDeg) << "eclipticLon";
    }
  }
}

TEST(Sunpos, AgreesWithAnIndependentLowPrecisionTheory1950To2050) {
  // The almanac's low-precision apparent Sun (mean elements from J2000, two-term equation of
  // centre), good to about 0.01 deg and 0.0001 AU over 1950-2050; the worst differences
  // found are 0.008 deg and 0.00002 AU.
  constexpr double kTolDeg = 0.02;   // deg
  constexpr double kTolAu = 0.0001;  // AU
  double worstRa = 0, worstDec = 0, worstRv = 0, worstLon = 0;
  for (double jd = 2433282.5; jd < 2469807.5; jd += 3.7) {
    const double n = jd - 2451545.0;
    const double l = 280.460 + 0.9856474 * n;
    const double g = (357.528 + 0.9856003 * n) * kDegToRad;
    const double lambda = l + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g);
    const double eps = (23.439 - 0.0000004 * n) * kDegToRad;
    const double lr = lambda * kDegToRad;
    const double wantRa = reduceAngle(std::atan2(std::cos(eps) * std::sin(lr), std::cos(lr)) / kDegToRad);
    const double wantDec = std::asin(std::sin(eps) * std::sin(lr)) / kDegToRad;
    const double wantRv = 1.00014 - 0.01671 * std::cos(g) - 0.00014 * std::cos(2 * g);

    double ra = 0, dec = 0, rv = 0, lon = 0;
    sunpos(jd, 1, &ra, &dec, &rv, &lon);
    double dra = std::fabs(ra - wantRa);
    dra = std::min(dra, 360.0 - dra);
    worstRa = std::max(worstRa, dra);
    worstDec = std::max(worstDec, std::fabs(dec - wantDec));
    worstRv = std::max(worstRv, std::fabs(rv - wantRv));
    worstLon = std::max(worstLon, std::fabs(reduceAngle(lon - lambda + 180.0) - 180.0));
  }
  EXPECT_LT(worstRa, kTolDeg);
  EXPECT_LT(worstDec, kTolDeg);
  EXPECT_LT(worstLon, kTolDeg);
  EXPECT_LT(worstRv, kTolAu);
}

TEST(Sunpos, NutationLeavesTheRadiusVector) {
  for (double jd = 2415020.0; jd < 2488070.0; jd += 997.3) {
    double ra0, dec0, rv0, lon0, ra1, dec1, rv1, lon1;
    sunpos(jd, 0, &ra0, &dec0, &rv0, &lon0);
    sunpos(jd, 1, &ra1, &dec1, &rv1, &lon1);
    ASSERT_EQ(rv0, rv1) << "jd = " << jd;
    ASSERT_NE(lon0, lon1) << "jd = " << jd;
  }
}

TEST(Sunpos, StoresInOrderLongitudeRadiusRaDec) {
  // Two results sharing one variable: the later store wins, and it holds the same value as
  // when stored alone (no result is computed from another result variable).
  const double jd = 2451545.0;
  double ra, dec, rv, lon;
  sunpos(jd, 1, &ra, &dec, &rv, &lon);
  struct Case {
    const char* name;
    int shared[2];  // 0 ra, 1 dec, 2 rv, 3 eclipticLon
    double want;
  };
  const std::vector<Case> cases = {
      {"eclipticLon then rv", {3, 2}, rv},
      {"rv then ra", {2, 0}, ra},
      {"ra then dec", {0, 1}, dec},
      {"eclipticLon then dec", {3, 1}, dec},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double own[4];
    double shared = 0;
    double* p[4] = {&own[0], &own[1], &own[2], &own[3]};
    p[c.shared[0]] = &shared;
    p[c.shared[1]] = &shared;
    sunpos(jd, 1, p[0], p[1], p[2], p[3]);
    EXPECT_EQ(shared, c.want);
  }
  double all = 0;
  sunpos(jd, 1, &all, &all, &all, &all);
  EXPECT_EQ(all, dec) << "all four in one variable";
}

}  // namespace
