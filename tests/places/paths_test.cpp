#include "places/paths.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

#include "reference.h"

using places::GeoPoint;

namespace {

// Difference of two azimuths, degrees, across the 0/360 seam.
double angleError(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

double geodesicM(GeoPoint p, GeoPoint q) {
  double s = 0;
  GeographicLib::Geodesic::WGS84().Inverse(p.lat, p.lon, q.lat, q.lon, s);
  return s;
}

}  // namespace

// Reference values from tools/places/paths.mjs: the short path by GeographicLib's JavaScript
// port, the long path's great ellipse by numerical integration of the plane section.
// Tolerance 1 m in distance, 1e-4 deg in bearing; the worst error of each kind is printed.
TEST(PathFacts, MatchReferenceValues) {
  const auto rows = readReference("paths.tsv");
  ASSERT_GT(rows.size(), 500u);
  struct Worst {
    double distance = 0, bearing = 0, longDistance = 0, longBearing = 0;
  };
  std::map<std::string, Worst> worst;
  for (const auto& r : rows) {
    const GeoPoint a{std::stod(r[1]), std::stod(r[2])}, b{std::stod(r[3]), std::stod(r[4])};
    const places::PathFacts f = places::pathFacts(a, b);
    Worst& w = worst[r[0]];
    w.distance = std::max(w.distance, std::abs(f.distanceM - std::stod(r[5])));
    w.bearing = std::max(w.bearing, angleError(f.bearing, std::stod(r[6])));
    w.longDistance = std::max(w.longDistance, std::abs(f.longDistanceM - std::stod(r[7])));
    w.longBearing = std::max(w.longBearing, angleError(f.longBearing, std::stod(r[8])));
    EXPECT_GE(f.bearing, 0);
    EXPECT_LT(f.bearing, 360);
    EXPECT_GE(f.longBearing, 0);
    EXPECT_LT(f.longBearing, 360);
  }
  for (const auto& [kind, w] : worst) {
    std::cout << kind << ": worst distance " << w.distance << " m, bearing " << w.bearing
              << " deg, long distance " << w.longDistance << " m, long bearing " << w.longBearing << " deg\n";
    EXPECT_LE(w.distance, 1.0) << kind;
    EXPECT_LE(w.bearing, 1e-4) << kind;
    EXPECT_LE(w.longDistance, 1.0) << kind;
    EXPECT_LE(w.longBearing, 1e-4) << kind;
  }
}

// Known perimeters: the equator (2 pi a) and the WGS84 meridian (40007862.917 m).
TEST(GreatEllipse, EquatorAndMeridian) {
  EXPECT_NEAR(places::greatEllipsePerimeter({0, 10}, {0, 50}), 2 * M_PI * 6378137.0, 1e-3);
  EXPECT_NEAR(places::greatEllipsePerimeter({-40, 20}, {60, 20}), 40007862.917, 1e-2);
  // Same and antipodal points take the meridian through A.
  EXPECT_NEAR(places::greatEllipsePerimeter({12, 34}, {12, 34}), 40007862.917, 1e-2);
  EXPECT_NEAR(places::greatEllipsePerimeter({0, 0}, {0, 180}), 40007862.917, 1e-2);
}

// The points follow the paths: they start at A, end at B, are evenly spaced along the short
// path, and add up to the long distance along the long one.
TEST(PathPoints, FollowShortAndLongPaths) {
  struct Case {
    const char* name;
    GeoPoint a, b;
  } cases[] = {
      {"Tokyo to Honolulu, across the antimeridian", {35.6895, 139.69171}, {21.30694, -157.85834}},
      {"Berlin to Sydney", {52.52437, 13.41053}, {-33.86785, 151.20732}},
      {"near-antipodal", {30, 40}, {-29.8, -140.3}},
      {"same point", {48.8534, 2.3488}, {48.8534, 2.3488}},
  };
  for (const auto& c : cases) {
    const places::PathFacts f = places::pathFacts(c.a, c.b);
    const auto shortPath = places::shortPathPoints(c.a, c.b, 64);
    ASSERT_EQ(shortPath.size(), 65u) << c.name;
    EXPECT_EQ(shortPath.front().lat, c.a.lat);
    EXPECT_EQ(shortPath.back().lon, c.b.lon);
    for (size_t k = 1; k < shortPath.size(); k++)
      EXPECT_NEAR(geodesicM(shortPath[k - 1], shortPath[k]), f.distanceM / 64, 1e-3)
          << c.name << " step " << k;

    const auto longPath = places::longPathPoints(c.a, c.b, 64);
    ASSERT_EQ(longPath.size(), 65u) << c.name;
    EXPECT_EQ(longPath.front().lat, c.a.lat);
    EXPECT_EQ(longPath.back().lon, c.b.lon);
    double length = 0;
    for (size_t k = 1; k < longPath.size(); k++) length += geodesicM(longPath[k - 1], longPath[k]);
    // The drawn path is geodesic, the long distance a great-ellipse arc; near antipodes the
    // two differ most (0.12 % here). Allow 0.3 %.
    EXPECT_NEAR(length, f.longDistanceM, 3e-3 * f.longDistanceM) << c.name;
    double azi1 = 0, azi2 = 0, s = 0;
    GeographicLib::Geodesic::WGS84().Inverse(longPath[0].lat, longPath[0].lon, longPath[1].lat,
                                             longPath[1].lon, s, azi1, azi2);
    EXPECT_LT(angleError(azi1, f.longBearing), 1e-6) << c.name;
  }
}

TEST(SplitAtAntimeridian, CutsAtTheEdgeWithOneLatitude) {
  // Tokyo to Honolulu goes east over 180; Honolulu to Tokyo west; Berlin to Sydney does not.
  struct Case {
    const char* name;
    GeoPoint a, b;
    size_t pieces;
  } cases[] = {
      {"eastward over 180", {35.6895, 139.69171}, {21.30694, -157.85834}, 2},
      {"westward over 180", {21.30694, -157.85834}, {35.6895, 139.69171}, 2},
      {"not crossing", {52.52437, 13.41053}, {-33.86785, 151.20732}, 1},
  };
  for (const auto& c : cases) {
    const auto path = places::shortPathPoints(c.a, c.b, 64);
    const auto pieces = places::splitAtAntimeridian(path);
    ASSERT_EQ(pieces.size(), c.pieces) << c.name;
    EXPECT_EQ(pieces.front().front().lon, c.a.lon) << c.name;
    EXPECT_EQ(pieces.back().back().lon, c.b.lon) << c.name;
    size_t points = 0;
    for (const auto& piece : pieces) {
      points += piece.size();
      for (size_t k = 1; k < piece.size(); k++)
        EXPECT_LE(std::abs(piece[k].lon - piece[k - 1].lon), 180.0) << c.name;
    }
    EXPECT_EQ(points, path.size() + 2 * (c.pieces - 1)) << c.name;
    if (c.pieces == 2) {
      const GeoPoint end = pieces[0].back(), start = pieces[1].front();
      EXPECT_EQ(std::abs(end.lon), 180.0) << c.name;
      EXPECT_EQ(start.lon, -end.lon) << c.name;
      EXPECT_EQ(start.lat, end.lat) << c.name;
      // The cut lies on the path: within 0.01 deg (1 km) of where the geodesic meets 180,
      // found by bisection along it (these paths cross no other meridian where lon changes sign).
      const auto line = GeographicLib::Geodesic::WGS84().InverseLine(c.a.lat, c.a.lon, c.b.lat, c.b.lon);
      double lo = 0, hi = line.Distance(), lat = 0, lon = 0;
      for (int k = 0; k < 60; k++) {
        const double mid = (lo + hi) / 2;
        line.Position(mid, lat, lon);
        ((lon > 0) == (c.a.lon > 0) ? lo : hi) = mid;
      }
      EXPECT_NEAR(end.lat, lat, 0.01) << c.name;
    }
  }
  EXPECT_TRUE(places::splitAtAntimeridian({}).empty());
}
