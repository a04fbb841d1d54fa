// Astronomy: Julian dates, Greenwich mean sidereal time and the sun's apparent position.
// Pure functions without state. Angles are in degrees at every interface; radians only inside.
#pragma once

#include <cstdint>
#include <ctime>

// Degrees to radians (pi / 180), the one conversion factor used everywhere.
inline constexpr double kDegToRad = 0.017453292519943295;

// Julian day number (day whose noon falls on the calendar date of tm, proleptic Gregorian).
int32_t jdate(const std::tm& tm);
// Julian date (days, fraction counted from noon) of the UTC instant in tm.
double jtime(const std::tm& tm);
// Greenwich mean sidereal time at Julian date jd, hours in [0, 24).
double gmst(double jd);
// Eccentric anomaly (radians) for mean anomaly m (degrees) and eccentricity ecc in [0, 1).
double kepler(double m, double ecc);
// a reduced into one turn, degrees in [0, 360) (360 exactly for tiny negative a).
double reduceAngle(double a);
// Sun's right ascension (deg), declination (deg), radius vector (AU) and ecliptic longitude (deg).
void sunpos(double jd, int16_t nutation, double* ra, double* dec, double* rv, double* eclipticLon);
