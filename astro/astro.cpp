// Astronomy: Julian dates, Greenwich mean sidereal time and the sun's apparent position.
// Every formula is evaluated left to right as written, in double precision; the 16-bit
// truncations model the 16-bit members of the calendar record.
#include "astro/astro.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;         // s / day
constexpr double kEpoch1900 = 2415020.0;           // Julian date of 1900 Jan 0.5 (noon), days
constexpr double kDaysPerCentury = 36525.0;        // days / Julian century
constexpr double kHoursPerDay = 24.0;              // h / day
constexpr double kSiderealPerSolar = 1.002737908;  // sidereal h / UT h
constexpr double kKeplerTolerance = 0.000001;      // rad; stop once a correction started this close

// A calendar-record member as the 16-bit signed field it stands for.
int16_t field16(int v) {
  return static_cast<int16_t>(v);
}

}  // namespace

int32_t jdate(const std::tm& tm) {
  // The sums are taken in the member's 16-bit width, then widened.
  int32_t y = static_cast<int16_t>(field16(tm.tm_year) + 1900);
  int32_t m = static_cast<int16_t>(field16(tm.tm_mon) + 1);
  // March is month 0; January and February are months 10 and 11 of the year before.
  if (m > 2) {
    m = m - 3;
  } else {
    m = m + 9;
    y = y - 1;
  }
  const int32_t c = y / 100;
  const int32_t ya = y - 100 * c;
  const int32_t day = field16(tm.tm_mday);
  return day + (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + 1721119;
}

double jtime(const std::tm& tm) {
  // Seconds of the day reach 86399, so they are counted in 32 bits.
  const int32_t h = field16(tm.tm_hour);
  const int32_t mi = field16(tm.tm_min);
  const int32_t se = field16(tm.tm_sec);
  const int32_t s = (h * 60 + mi) * 60 + se;
  return (jdate(tm) - 0.5) + s / kSecondsPerDay;
}

double gmst(double jd) {
  // Julian centuries from 1900 Jan 0.5 to the 0h UT that precedes jd.
  const double t = (std::floor(jd + 0.5) - 0.5 - kEpoch1900) / kDaysPerCentury;
  double t0 = 6.6460656 + 2400.051262 * t + 0.00002581 * t * t;          // h, sidereal time at 0h UT
  const double ut = ((jd + 0.5) - std::floor(jd + 0.5)) * kHoursPerDay;  // h since 0h UT
  t0 = t0 + ut * kSiderealPerSolar;
  return t0 - kHoursPerDay * std::floor(t0 / kHoursPerDay);
}

double kepler(double m, double ecc) {
  m = m * kDegToRad;
  double e = m;
  double delta = 0.0;
  do {
    // sin and cos both of e before this correction (Newton's step).
    delta = e - ecc * std::sin(e) - m;
    e = e - delta / (1 - ecc * std::cos(e));
  } while (std::fabs(delta) > kKeplerTolerance);
  return e;
}

double reduceAngle(double a) {
  return a - 360.0 * std::floor(a / 360.0);
}

void sunpos(double jd, int16_t nutation, double* ra, double* dec, double* rv, double* eclipticLon) {
  const double t = (jd - kEpoch1900) / kDaysPerCentury;  // Julian centuries from 1900 Jan 0.5
  const double t2 = t * t;
  const double t3 = t2 * t;

  // deg: geometric mean longitude, mean anomaly; eccentricity of the Earth's orbit.
  const double l = reduceAngle(279.69668 + 36000.76892 * t + 0.0003025 * t2);
  const double m = reduceAngle(358.47583 + 35999.04975 * t - 0.000150 * t2 - 0.0000033 * t3);
  const double e = 0.01675104 - 0.0000418 * t - 0.000000126 * t2;

  const double ea = kepler(m, e);  // rad
  // deg: true anomaly, from the eccentric anomaly by the half-angle relation.
  const double v = reduceAngle(2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(ea / 2)) / kDegToRad);
  double theta = l + v - m;  // deg, true longitude; left unreduced
  // deg, mean obliquity of the ecliptic.
  double eps = 23.452294 - 0.0130125 * t - 0.00000164 * t2 + 0.000000503 * t3;

  if (nutation != 0) {
    // Apparent longitude: nutation in longitude and aberration, by the Moon's ascending node.
    const double omega = reduceAngle(259.18 - 1934.142 * t);  // deg
    theta = theta - 0.00569 - 0.00479 * std::sin(omega * kDegToRad);
    eps = eps + 0.00256 * std::cos(omega * kDegToRad);
  }

  // Computed from the locals only, so that aliased result pointers cannot feed back.
  const double lon = theta;
  const double r = (1.0000002 * (1 - e * e)) / (1 + e * std::cos(v * kDegToRad));
  const double alpha = reduceAngle(
      std::atan2(std::cos(eps * kDegToRad) * std::sin(theta * kDegToRad), std::cos(theta * kDegToRad)) /
      kDegToRad);
  const double delta = std::asin(std::sin(eps * kDegToRad) * std::sin(theta * kDegToRad)) / kDegToRad;

  *eclipticLon = lon;
  *rv = r;
  *ra = alpha;
  *dec = delta;
}
