// The accurate sky: apparent places of the Sun and the Moon, sidereal time, the points where
// they stand overhead, altitude and azimuth for a place, the Moon's phase, the day's events
// (noon, sunrise, sunset, dawns, dusks) and the twilight class of every pixel of a world map.
//
// Everything is computed with ERFA (the IAU SOFA routines): the leap-second table, the Earth's
// ephemeris (eraEpv00), the Moon's (eraMoon98), precession-nutation IAU 2006/2000A (eraPn06a),
// stellar aberration (eraAb), apparent sidereal time (eraGst06) and the WGS84 ellipsoid
// (eraGd2gc). Nothing here depends on Qt.
//
// Conventions at every interface:
//   - An instant is UTC in seconds since 1970-01-01 00:00:00, leap seconds not counted (POSIX
//     time), as a double so that it can hold fractions. TT is UTC + (TAI - UTC) + 32.184 s from
//     ERFA's leap-second table (the last offset is kept after its last entry); UT1 is taken as
//     UTC (|UT1 - UTC| < 0.9 s). Meant for 1960 to 2200; ERFA's Moon is checked against
//     ELP/MPP02 over 1950-2100 only.
//   - Angles are degrees. Right ascension is in [0, 360), longitude east-positive in
//     (-180, 180], azimuth from north through east in [0, 360).
//   - "Apparent of date": referred to the true equator and equinox of date.
//   - Altitudes are geometric (no refraction) and of the body's centre.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sky {

// A place or a point on the Earth: geodetic latitude and longitude, degrees.
//   lat  [-90, 90], north positive
//   lon  east positive; every function accepts any value, results use (-180, 180]
struct Geo {
  double lat = 0;
  double lon = 0;
};

// Apparent equatorial place of the Sun.
struct SunPlace {
  double ra = 0;          // right ascension, degrees [0, 360)
  double dec = 0;         // declination, degrees [-90, 90]
  double distanceAu = 0;  // distance from the Earth's centre, au
};

// Apparent equatorial place of the Moon.
struct MoonPlace {
  double ra = 0;          // right ascension, degrees [0, 360)
  double dec = 0;         // declination, degrees [-90, 90]
  double distanceKm = 0;  // distance from the Earth's centre (or the observer), km
};

// Direction in the sky of a place.
struct Horizontal {
  double altitude = 0;  // above the horizon, degrees [-90, 90], geometric
  double azimuth = 0;   // from north through east, degrees [0, 360)
};

// Greenwich apparent sidereal time.
//   utc  instant, seconds since 1970 (see above)
// Returns degrees in [0, 360).
// Source: eraGst06 (IAU 2006 precession, IAU 2000A nutation, UT1 = UTC).
double siderealTime(double utc);

// The Sun's apparent geocentric place, true equator and equinox of date.
//   utc  instant, seconds since 1970
// Geocentric vector from the Earth's heliocentric and barycentric states (eraEpv00), the Sun
// taken where it was when the light left it (light time), stellar aberration from the Earth's
// barycentric velocity (eraAb), rotated by the IAU 2006/2000A bias-precession-nutation matrix
// (eraPn06a). The distance is the light-time corrected geometric distance.
SunPlace sunPlace(double utc);

// The Moon's apparent geocentric place, true equator and equinox of date.
//   utc  instant, seconds since 1970
// ERFA's Moon (eraMoon98, Meeus's 1998 series: within 18 arcsec of ELP/MPP02 over 1950-2100),
// corrected for light time and without annual aberration (the Moon shares the Earth's motion
// round the Sun), rotated as above.
MoonPlace moonPlace(double utc);

// The Moon's apparent topocentric place for an observer at height 0 on the WGS84 ellipsoid,
// true equator and equinox of date. As moonPlace, less the observer's geocentric position
// (eraGd2gc, turned by the apparent sidereal time; polar motion neglected). distanceKm is from
// the observer.
MoonPlace moonTopocentric(double utc, Geo place);

// The points where the Sun and the Moon stand in the zenith (geocentric).
//   utc  instant, seconds since 1970
// Returns latitude = apparent declination, longitude = apparent right ascension - Greenwich
// apparent sidereal time, in (-180, 180].
Geo subSolarPoint(double utc);
Geo subLunarPoint(double utc);

// Altitude and azimuth of the Sun's and the Moon's centres for a place at height 0 on the
// WGS84 ellipsoid: topocentric apparent places of date turned to the horizon of the
// ellipsoid's normal (eraHd2ae). No refraction.
Horizontal sunHorizontal(double utc, Geo place);
Horizontal moonHorizontal(double utc, Geo place);

// The Moon's phase as seen from the Earth's centre.
enum class Phase : std::uint8_t {
  NewMoon,
  WaxingCrescent,
  FirstQuarter,
  WaxingGibbous,
  FullMoon,
  WaningGibbous,
  LastQuarter,
  WaningCrescent,
};

struct MoonPhase {
  double illumination = 0;  // lit fraction of the disc, [0, 1]: (1 + cos i) / 2, i the phase angle
  double elongation = 0;    // apparent ecliptic longitude of the Moon minus the Sun's, degrees [0, 360)
  Phase phase = Phase::NewMoon;
};

// The Moon's phase.
//   utc  instant, seconds since 1970
// Ecliptic longitudes from the apparent places of date, turned by the true obliquity (mean
// obliquity IAU 2006 plus nutation in obliquity). The phase angle is the angle at the Moon
// between the Sun and the Earth, from the light-time corrected geocentric vectors.
MoonPhase moonPhase(double utc);

// The phase an elongation names: the four principal phases within 6 degrees (inclusive) of
// 0, 90, 180 and 270, the crescents and gibbous phases between them.
//   elongation  degrees, any value (reduced into [0, 360))
Phase phaseOf(double elongation);

// "new moon", "waxing crescent", "first quarter", "waxing gibbous", "full moon",
// "waning gibbous", "last quarter" or "waning crescent".
const char* phaseName(Phase phase);

// Altitudes of the Sun's centre that bound the twilights, degrees.
inline constexpr double kHorizon = -0.833;      // sunrise and sunset (refraction and semi-diameter)
inline constexpr double kCivil = -6.0;          // civil dawn and dusk
inline constexpr double kNautical = -12.0;      // nautical dawn and dusk
inline constexpr double kAstronomical = -18.0;  // astronomical dawn and dusk

enum class Polar : std::uint8_t {
  None,   // the Sun's centre is above kHorizon for part of the day and below it for part
  Day,    // at or above kHorizon for the whole of solar noon +- 12 h
  Night,  // below kHorizon for the whole of solar noon +- 12 h
};

// The events of the day around an instant for a place, instants in seconds since 1970.
// The dawns (and sunrise) are the last times within 12 h before solarNoon at which the Sun's
// centre rises through the altitude named, the dusks (and sunset) the first times within 12 h
// after it at which it sets through it; absent when it does not. Found to better than 1 s.
struct DayEvents {
  double solarNoon = 0;                        // the Sun's upper transit at the place nearest to the instant
  std::optional<double> sunrise, sunset;       // kHorizon
  std::optional<double> civilDawn, civilDusk;  // kCivil
  std::optional<double> nauticalDawn, nauticalDusk;          // kNautical
  std::optional<double> astronomicalDawn, astronomicalDusk;  // kAstronomical
  // sunset - sunrise, seconds; 86400 in polar day, 0 in polar night; absent when the day is
  // neither polar and sunrise or sunset is missing.
  std::optional<double> dayLength;
  Polar polar = Polar::None;
};

// The day's events.
//   utc    instant, seconds since 1970
//   place  the observer, height 0 on the WGS84 ellipsoid
// The Sun's topocentric altitude (sunHorizontal) is sampled every 5 minutes over solar
// noon +- 12 h; each turning point between samples is refined by golden-section search, so
// that a crossing near a shallow maximum or minimum (high latitudes) is not missed, and each
// crossing is refined by bisection to 0.1 s. Solar noon: the zero of the Sun's local apparent
// hour angle, by secant steps to 0.01 s.
DayEvents dayEvents(double utc, Geo place);

// Twilight class of a point, from the Sun's altitude there. The values order the classes
// from dark to light.
enum class Light : std::uint8_t {
  Night = 0,         // h < -18
  Astronomical = 1,  // -18 <= h < -12
  Nautical = 2,      // -12 <= h < -6
  Civil = 3,         // -6 <= h < -0.833
  Day = 4,           // h >= -0.833
};

// The class of a Sun altitude.
//   altitude  degrees
Light lightOf(double altitude);

// The byte a class has in a PGM picture: 0 night, 57 astronomical, 113 nautical, 170 civil,
// 255 day.
std::uint8_t pgmValue(Light light);

// A class raster as a binary PGM file: "P5\n<width> <height>\n255\n", then width * height
// bytes (pgmValue of each class), row 0 first.
//   classes  width * height classes, row-major, as fillLight leaves them
// Returns the file's bytes; empty when a size is below 1, classes is too small or the memory
// cannot be had.
std::string pgmBytes(std::span<const Light> classes, int width, int height);

// Fills a world map of twilight classes.
//   subsolar  the sub-solar point (subSolarPoint), degrees
//   width     columns, >= 1; column x stands for longitude -180 + (x + 0.5) 360 / width
//   height    rows, >= 1; row y stands for geodetic latitude 90 - (y + 0.5) 180 / height
//   out       width * height classes, row-major (row 0 north, column 0 west); at least that
//             many elements
// Each pixel gets the class of the Sun centre's altitude h there, spherical Earth:
// sin h = sin(lat) sin(dec) + cos(lat) cos(dec) cos(lon - lon_sub), compared in sines against
// the sines of the bounds (one cosine per column, one sine and cosine per row, no trigonometry
// per pixel). Returns false, touching nothing, when a size is below 1, out is too small or the
// column table cannot be allocated.
bool fillLight(Geo subsolar, int width, int height, std::span<Light> out);

}  // namespace sky
