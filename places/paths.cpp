#include "places/paths.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/EllipticFunction.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <array>
#include <cmath>

namespace places {

namespace {

using Vec = std::array<double, 3>;

constexpr double kDegToRad = 0.017453292519943295;

Vec cross(const Vec& p, const Vec& q) {
  return {p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
}
double norm(const Vec& p) {
  return std::hypot(p[0], p[1], p[2]);
}

Vec ecef(GeoPoint p) {
  Vec r;
  GeographicLib::Geocentric::WGS84().Forward(p.lat, p.lon, 0.0, r[0], r[1], r[2]);
  return r;
}

// An azimuth, degrees, reduced into [0, 360).
double turn(double deg) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  return r >= 360.0 ? 0.0 : r;
}

GeoPoint at(const GeographicLib::GeodesicLine& line, double s) {
  GeoPoint p;
  line.Position(s, p.lat, p.lon);
  return p;
}

}  // namespace

double greatEllipsePerimeter(GeoPoint a, GeoPoint b) {
  const double ra = GeographicLib::Constants::WGS84_a();
  const double f = GeographicLib::Constants::WGS84_f();
  const double rb = ra * (1 - f);
  const Vec p = ecef(a);
  const Vec q = ecef(b);
  Vec n = cross(p, q);
  // Same or antipodal points (to rounding): the meridian plane through A, normal
  // (-sin lon, cos lon, 0).
  if (norm(n) <= 1e-12 * norm(p) * norm(q))
    n = {-std::sin(a.lon * kDegToRad), std::cos(a.lon * kDegToRad), 0.0};
  // Inclination i of the plane to the equator: cos i = |n_z| / |n|.
  const double cosI = std::min(1.0, std::abs(n[2]) / norm(n));
  const double sinI = std::sqrt(std::max(0.0, 1 - cosI * cosI));
  const double minor = ra * rb / std::sqrt(rb * rb * cosI * cosI + ra * ra * sinI * sinI);
  const double k2 = 1 - (minor / ra) * (minor / ra);
  return 4 * ra * GeographicLib::EllipticFunction(k2).E();
}

PathFacts pathFacts(GeoPoint a, GeoPoint b) {
  PathFacts facts;
  double azi1 = 0, azi2 = 0;
  GeographicLib::Geodesic::WGS84().Inverse(a.lat, a.lon, b.lat, b.lon, facts.distanceM, azi1, azi2);
  facts.bearing = turn(azi1);
  facts.longDistanceM = greatEllipsePerimeter(a, b) - facts.distanceM;
  facts.longBearing = turn(azi1 + 180.0);
  return facts;
}

std::vector<GeoPoint> shortPathPoints(GeoPoint a, GeoPoint b, int n) {
  n = std::max(n, 1);
  const GeographicLib::GeodesicLine line =
      GeographicLib::Geodesic::WGS84().InverseLine(a.lat, a.lon, b.lat, b.lon);
  std::vector<GeoPoint> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int k = 0; k <= n; k++) points.push_back(k == n ? b : at(line, line.Distance() * k / n));
  points.front() = a;
  return points;
}

std::vector<GeoPoint> longPathPoints(GeoPoint a, GeoPoint b, int n) {
  n = std::max(n, 4);
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  const PathFacts facts = pathFacts(a, b);
  const GeographicLib::GeodesicLine out = wgs84.Line(a.lat, a.lon, facts.longBearing);
  const int first = (3 * n) / 4;  // points 0 .. first lie on the line leaving A
  const double step = facts.longDistanceM / n;
  std::vector<GeoPoint> points;
  points.reserve(static_cast<size_t>(n) + 1);
  for (int k = 0; k <= first; k++) points.push_back(at(out, step * k));
  points.front() = a;
  const GeoPoint x = points.back();
  const GeographicLib::GeodesicLine closing = wgs84.InverseLine(x.lat, x.lon, b.lat, b.lon);
  for (int k = 1; k <= n - first; k++) points.push_back(at(closing, closing.Distance() * k / (n - first)));
  points.back() = b;
  return points;
}

std::vector<std::vector<GeoPoint>> splitAtAntimeridian(const std::vector<GeoPoint>& path) {
  std::vector<std::vector<GeoPoint>> pieces;
  if (path.empty()) return pieces;
  pieces.push_back({path.front()});
  for (size_t k = 1; k < path.size(); k++) {
    const GeoPoint p = path[k - 1], q = path[k];
    const double step = q.lon - p.lon;
    if (std::abs(step) > 180.0) {
      // Eastward over the edge when the step looks westward by more than half a turn.
      const double edge = step < 0 ? 180.0 : -180.0;
      const double unwrapped = q.lon + (step < 0 ? 360.0 : -360.0);
      // From one edge to the other (180 to -180, a step of a whole turn) the path runs along
      // the edge: cut at q, where 0 / 0 would give no latitude.
      const double t = unwrapped == p.lon ? 1.0 : (edge - p.lon) / (unwrapped - p.lon);
      const double lat = p.lat + t * (q.lat - p.lat);
      pieces.back().push_back({lat, edge});
      pieces.push_back({{lat, -edge}});
    }
    pieces.back().push_back(q);
  }
  return pieces;
}

}  // namespace places
