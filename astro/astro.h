// Astronomy: Julian dates, Greenwich mean sidereal time and the sun's apparent position.
// Pure functions without state. Angles are in degrees at every interface; radians only inside.
#pragma once

#include <cstdint>
#include <ctime>

// Degrees to radians (pi / 180), the one conversion factor used everywhere.
inline constexpr double kDegToRad = 0.017453292519943295;

// Julian day number of a calendar date.
//   tm   calendar record; reads tm_year (years since 1900), tm_mon (0-11) and tm_mday (1-31),
//        each as the 16-bit signed field it stands for; the time of day is ignored.
// Returns the number of the day whose noon falls on that date, proleptic Gregorian calendar
// (2000-01-01 -> 2451545). The year and month sums are formed in 16 bits; the rest is 32-bit
// arithmetic with divisions truncating toward zero.
// Source: March-based integer calendar algorithm (Tantzen, CACM Algorithm 199, 1963), of the
// same family as Fliegel and Van Flandern's.
int32_t jdate(const std::tm& tm);

// Julian date of an instant.
//   tm   calendar record taken as UTC; reads the date as jdate does, and tm_hour (0-23),
//        tm_min (0-59), tm_sec (0-60).
// Returns days since the Julian epoch, the fraction counted from noon
// (2000-01-01 12:00:00 -> 2451545.0).
double jtime(const std::tm& tm);

// Greenwich mean sidereal time.
//   jd   Julian date (UT), days; meant for jd >= 2415020.0.
// Returns hours, 0 <= h < 24.
// Source: Newcomb's expression for the sidereal time at 0h UT as a polynomial in Julian
// centuries from 1900 Jan 0.5, plus the UT hours since 0h times the sidereal rate.
double gmst(double jd);

// Kepler's equation E - e sin E = M by Newton's method.
//   m    mean anomaly, degrees (any value)
//   ecc  orbital eccentricity, 0 <= ecc < 1
// Returns the eccentric anomaly E, radians (about m converted to radians). Iterates until
// the residual |E - ecc sin E - M| found at the start of an iteration is <= 1e-6 rad, and
// returns E after that iteration's correction: always at least one correction, no cap.
double kepler(double m, double ecc);

// An angle reduced into one turn: a - 360 floor(a / 360).
//   a    degrees
// Returns degrees in [0, 360), except exactly 360 for a negative a so small that 360 + a
// rounds to 360 (|a| <= 2^-45).
double reduceAngle(double a);

// Sun's position at a Julian date.
//   jd           Julian date, days (times near 1900-2100 are what the theory is for)
//   nutation     nonzero: correct longitude and obliquity for nutation and aberration
//   ra           receives the right ascension, degrees in [0, 360] (reduceAngle)
//   dec          receives the declination, degrees in [-90, 90]
//   rv           receives the radius vector, astronomical units
//   eclipticLon  receives the ecliptic longitude, degrees, not reduced (may pass 360)
// The results are stored in the order eclipticLon, rv, ra, dec, each from the function's own
// working values, so the pointers may alias one another.
// Source: low-precision solar coordinates of the Newcomb-based theory, as in the 1960s
// almanac supplements; mean elements as polynomials in Julian centuries from 1900 Jan 0.5.
void sunpos(double jd, int16_t nutation, double* ra, double* dec, double* rv, double* eclipticLon);
