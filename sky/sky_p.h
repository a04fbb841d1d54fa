// Steps shared by the sky's functions: the instant in ERFA's time scales, the geocentric
// vectors of the Sun and the Moon, the observer, and the turn to the horizon.
#pragma once

#include "sky/sky.h"

namespace sky::detail {

// An instant in the forms ERFA takes, with what every apparent place of date needs.
struct Epoch {
  double ut1a = 0, ut1b = 0;  // UT1 (= UTC) as a two-part Julian date, days
  double tta = 0, ttb = 0;    // TT as a two-part Julian date, days
  double rbpn[3][3] = {};     // GCRS to true equator and equinox of date (IAU 2006/2000A)
  double trueObliquity = 0;   // mean obliquity of date plus nutation in obliquity, radians
  double gast = 0;            // Greenwich apparent sidereal time, radians [0, 2pi)
};

// The instant utc (seconds since 1970, POSIX) in ERFA's time scales.
Epoch epochAt(double utc);

// The Sun's apparent geocentric vector in the GCRS (light time, aberration), au; its length
// is the light-time corrected geometric distance, also stored in *distanceAu.
void sunGcrs(const Epoch& e, double p[3], double* distanceAu);

// The Moon's geocentric vector in the GCRS, light-time corrected, no aberration, au.
void moonGcrs(const Epoch& e, double p[3]);

// A GCRS vector turned to the true equator and equinox of date.
void ofDate(const Epoch& e, const double gcrs[3], double tod[3]);

// The observer's geocentric position, true equator and equinox of date, au (WGS84, height 0).
void observerOfDate(const Epoch& e, Geo place, double p[3]);

// A vector in spherical form: lon in [0, 2pi), lat in [-pi/2, pi/2] (radians), r its length.
struct Spherical {
  double lon = 0, lat = 0, r = 0;
};
Spherical spherical(const double p[3]);

// Where a topocentric vector of date stands for a place.
struct Local {
  Horizontal horizontal;  // degrees
  double hourAngle = 0;   // local apparent hour angle, radians [-pi, pi)
};
Local local(const Epoch& e, const double topocentricOfDate[3], Geo place);

// The Sun's topocentric altitude, azimuth and hour angle for a place.
Local sunLocal(double utc, Geo place);

// An angle in radians as degrees in (-180, 180].
double longitude180(double radians);

}  // namespace sky::detail
