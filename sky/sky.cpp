// Apparent places of the Sun and the Moon, sidereal time, sub-points, the horizon and the
// Moon's phase, all with ERFA.
#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "sky/sky_p.h"

namespace sky {
namespace detail {

Epoch epochAt(double utc) {
  Epoch e;
  // POSIX days are 86400 s long: the day number and its fraction are the UTC quasi-JD that
  // ERFA takes (on a day with a leap second ERFA stretches the fraction over 86401 s).
  const double day = std::floor(utc / ERFA_DAYSEC);
  e.ut1a = 2440587.5 + day;  // JD of 1970-01-01 00:00 plus whole days
  e.ut1b = (utc - day * ERFA_DAYSEC) / ERFA_DAYSEC;
  double tai1 = 0, tai2 = 0;
  if (eraUtctai(e.ut1a, e.ut1b, &tai1, &tai2) < 0) {
    // Years ERFA rejects (before -4799, or from Julian date 1e9, in the year 2733194, on):
    // no leap-second offset.
    tai1 = e.ut1a;
    tai2 = e.ut1b;
  }
  eraTaitt(tai1, tai2, &e.tta, &e.ttb);
  double dpsi = 0, deps = 0, epsa = 0, rb[3][3], rp[3][3], rbp[3][3], rn[3][3];
  eraPn06a(e.tta, e.ttb, &dpsi, &deps, &epsa, rb, rp, rbp, rn, e.rbpn);
  e.trueObliquity = epsa + deps;
  // UT1 = UTC.
  e.gast = eraGst06(e.ut1a, e.ut1b, e.tta, e.ttb, e.rbpn);
  return e;
}

void sunGcrs(const Epoch& e, double p[3], double* distanceAu) {
  double pvh[2][3], pvb[2][3];  // Earth heliocentric and barycentric, au and au/day
  eraEpv00(e.tta, e.ttb, pvh, pvb);
  // Geometric geocentric Sun, then the Sun's barycentric motion over the light time
  // (at most about 8 km, 0.01 arcsec; the Earth's own motion is the aberration below).
  double geo[3], sunVel[3];
  eraSxp(-1.0, pvh[0], geo);
  eraPmp(pvb[1], pvh[1], sunVel);
  const double lightDays = eraPm(geo) * ERFA_AULT / ERFA_DAYSEC;
  double astrometric[3];
  eraPpsp(geo, -lightDays, sunVel, astrometric);
  double r = 0, u[3];
  eraPn(astrometric, &r, u);
  // Stellar aberration: the Earth's barycentric velocity in units of c.
  double v[3];
  eraSxp(ERFA_AULT / ERFA_DAYSEC, pvb[1], v);
  const double bm1 = std::sqrt(1.0 - eraPdp(v, v));
  double apparent[3];
  eraAb(u, v, eraPm(pvh[0]), bm1, apparent);
  eraSxp(r, apparent, p);
  *distanceAu = r;
}

void moonGcrs(const Epoch& e, double p[3]) {
  double pv[2][3];  // geocentric, GCRS, au and au/day
  eraMoon98(e.tta, e.ttb, pv);
  // Where the Moon was when the light left it (about 1.3 s earlier).
  const double lightDays = eraPm(pv[0]) * ERFA_AULT / ERFA_DAYSEC;
  eraPpsp(pv[0], -lightDays, pv[1], p);
}

void ofDate(const Epoch& e, const double gcrs[3], double tod[3]) {
  // ERFA takes its arguments as mutable arrays: copies of the matrix and the vector.
  double r[3][3], g[3] = {gcrs[0], gcrs[1], gcrs[2]};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = e.rbpn[i][j];
  eraRxp(r, g, tod);
}

void observerOfDate(const Epoch& e, Geo place, double p[3]) {
  double itrs[3];  // metres, terrestrial frame
  eraGd2gc(ERFA_WGS84, place.lon * ERFA_DD2R, place.lat * ERFA_DD2R, 0.0, itrs);
  // Terrestrial to true equator and equinox of date: turn by the apparent sidereal time.
  const double c = std::cos(e.gast), s = std::sin(e.gast);
  p[0] = (itrs[0] * c - itrs[1] * s) / ERFA_DAU;
  p[1] = (itrs[0] * s + itrs[1] * c) / ERFA_DAU;
  p[2] = itrs[2] / ERFA_DAU;
}

Spherical spherical(const double p[3]) {
  double v[3] = {p[0], p[1], p[2]};
  Spherical s;
  eraC2s(v, &s.lon, &s.lat);
  s.lon = eraAnp(s.lon);
  s.r = eraPm(v);
  return s;
}

Local local(const Epoch& e, const double topocentricOfDate[3], Geo place) {
  const Spherical s = spherical(topocentricOfDate);
  Local l;
  l.hourAngle = eraAnpm(e.gast + place.lon * ERFA_DD2R - s.lon);
  double az = 0, el = 0;
  eraHd2ae(l.hourAngle, s.lat, place.lat * ERFA_DD2R, &az, &el);
  l.horizontal.altitude = el * ERFA_DR2D;
  l.horizontal.azimuth = az * ERFA_DR2D;
  if (l.horizontal.azimuth >= 360.0) l.horizontal.azimuth -= 360.0;
  return l;
}

Local sunLocal(double utc, Geo place) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3], obs[3], topo[3], dist = 0;
  sunGcrs(e, gcrs, &dist);
  ofDate(e, gcrs, tod);
  observerOfDate(e, place, obs);
  eraPmp(tod, obs, topo);
  return local(e, topo, place);
}

double longitude180(double radians) {
  double d = eraAnpm(radians) * ERFA_DR2D;  // [-180, 180)
  if (d <= -180.0) d += 360.0;
  return d;
}

}  // namespace detail

using namespace detail;

double siderealTime(double utc) {
  return eraAnp(epochAt(utc).gast) * ERFA_DR2D;
}

SunPlace sunPlace(double utc) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3], dist = 0;
  sunGcrs(e, gcrs, &dist);
  ofDate(e, gcrs, tod);
  const Spherical s = spherical(tod);
  return {s.lon * ERFA_DR2D, s.lat * ERFA_DR2D, dist};
}

MoonPlace moonPlace(double utc) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3];
  moonGcrs(e, gcrs);
  ofDate(e, gcrs, tod);
  const Spherical s = spherical(tod);
  return {s.lon * ERFA_DR2D, s.lat * ERFA_DR2D, s.r * ERFA_DAU / 1000.0};
}

MoonPlace moonTopocentric(double utc, Geo place) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3], obs[3], topo[3];
  moonGcrs(e, gcrs);
  ofDate(e, gcrs, tod);
  observerOfDate(e, place, obs);
  eraPmp(tod, obs, topo);
  const Spherical s = spherical(topo);
  return {s.lon * ERFA_DR2D, s.lat * ERFA_DR2D, s.r * ERFA_DAU / 1000.0};
}

Geo subSolarPoint(double utc) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3], dist = 0;
  sunGcrs(e, gcrs, &dist);
  ofDate(e, gcrs, tod);
  const Spherical s = spherical(tod);
  return {s.lat * ERFA_DR2D, longitude180(s.lon - e.gast)};
}

Geo subLunarPoint(double utc) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3];
  moonGcrs(e, gcrs);
  ofDate(e, gcrs, tod);
  const Spherical s = spherical(tod);
  return {s.lat * ERFA_DR2D, longitude180(s.lon - e.gast)};
}

Horizontal sunHorizontal(double utc, Geo place) {
  return sunLocal(utc, place).horizontal;
}

Horizontal moonHorizontal(double utc, Geo place) {
  const Epoch e = epochAt(utc);
  double gcrs[3], tod[3], obs[3], topo[3];
  moonGcrs(e, gcrs);
  ofDate(e, gcrs, tod);
  observerOfDate(e, place, obs);
  eraPmp(tod, obs, topo);
  return local(e, topo, place).horizontal;
}

MoonPhase moonPhase(double utc) {
  const Epoch e = epochAt(utc);
  double sun[3], moon[3], dist = 0;
  sunGcrs(e, sun, &dist);
  moonGcrs(e, moon);
  // Ecliptic longitudes: of-date vectors turned about x by the true obliquity.
  double sunTod[3], moonTod[3], rx[3][3], sunEcl[3], moonEcl[3];
  ofDate(e, sun, sunTod);
  ofDate(e, moon, moonTod);
  eraIr(rx);
  eraRx(e.trueObliquity, rx);
  eraRxp(rx, sunTod, sunEcl);
  eraRxp(rx, moonTod, moonEcl);
  const double elongation =
      eraAnp(std::atan2(moonEcl[1], moonEcl[0]) - std::atan2(sunEcl[1], sunEcl[0])) * ERFA_DR2D;
  // Phase angle: at the Moon, between the Sun and the Earth.
  double toSun[3], toEarth[3];
  eraPmp(sun, moon, toSun);
  eraSxp(-1.0, moon, toEarth);
  const double i = eraSepp(toSun, toEarth);
  MoonPhase m;
  m.illumination = 0.5 * (1.0 + std::cos(i));
  m.elongation = elongation >= 360.0 ? 0.0 : elongation;
  m.phase = phaseOf(m.elongation);
  return m;
}

Phase phaseOf(double elongation) {
  double e = std::fmod(elongation, 360.0);
  if (e < 0) e += 360.0;
  constexpr double kPrincipal = 6.0;  // degrees either side of 0, 90, 180, 270
  if (e <= kPrincipal || e >= 360.0 - kPrincipal) return Phase::NewMoon;
  if (e < 90.0 - kPrincipal) return Phase::WaxingCrescent;
  if (e <= 90.0 + kPrincipal) return Phase::FirstQuarter;
  if (e < 180.0 - kPrincipal) return Phase::WaxingGibbous;
  if (e <= 180.0 + kPrincipal) return Phase::FullMoon;
  if (e < 270.0 - kPrincipal) return Phase::WaningGibbous;
  if (e <= 270.0 + kPrincipal) return Phase::LastQuarter;
  return Phase::WaningCrescent;
}

const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::NewMoon:
      return "new moon";
    case Phase::WaxingCrescent:
      return "waxing crescent";
    case Phase::FirstQuarter:
      return "first quarter";
    case Phase::WaxingGibbous:
      return "waxing gibbous";
    case Phase::FullMoon:
      return "full moon";
    case Phase::WaningGibbous:
      return "waning gibbous";
    case Phase::LastQuarter:
      return "last quarter";
    case Phase::WaningCrescent:
      return "waning crescent";
  }
  return "new moon";
}

}  // namespace sky
