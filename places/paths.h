// Short and long great-circle paths between two places on the WGS84 ellipsoid (GeographicLib).
#pragma once

#include <vector>

namespace places {

struct GeoPoint {
  double lat = 0;  // degrees north, [-90, 90]
  double lon = 0;  // degrees east, [-180, 180]
};

struct PathFacts {
  double distanceM = 0;      // short path: length of the geodesic from A to B, metres
  double bearing = 0;        // its azimuth at A, degrees from north through east, [0, 360)
  double longDistanceM = 0;  // long path: greatEllipsePerimeter(A, B) - distanceM, metres
  double longBearing = 0;    // bearing + 180, reduced into [0, 360)
};

// Perimeter of the great ellipse through A and B: the section of the WGS84 ellipsoid by the
// plane through A, B and the Earth's centre; by the meridian plane through A when A and B are
// the same or antipodal points (no single plane holds them and the centre). Metres.
// The section is an ellipse of semi-axes a (the equatorial radius: every such plane holds an
// equatorial diameter) and a b / sqrt(b^2 cos^2 i + a^2 sin^2 i), i the plane's inclination to
// the equator; its perimeter is 4 a E(k), k^2 = 1 - (b'/a)^2, E the complete elliptic integral
// of the second kind (GeographicLib::EllipticFunction).
double greatEllipsePerimeter(GeoPoint a, GeoPoint b);

// Distance and bearing of the short path (the geodesic) and of the long path from A to B.
PathFacts pathFacts(GeoPoint a, GeoPoint b);

// n + 1 points (n >= 1) evenly spaced along the short path, from A to B.
std::vector<GeoPoint> shortPathPoints(GeoPoint a, GeoPoint b, int n);

// n + 1 points (n >= 4) along the long path, from A to B: the geodesic leaving A at the long
// bearing, followed for three quarters of the long distance, then the geodesic from there to
// B (a geodesic continued does not in general come back through B exactly; the last quarter
// closes the gap, which reaches some 70 km, with a bend of under a degree where it starts, no
// kink one could see on a map).
std::vector<GeoPoint> longPathPoints(GeoPoint a, GeoPoint b, int n);

// A path cut where it crosses the antimeridian, for drawing on a map from -180 to 180 degrees:
// each piece keeps the points' order and, at a cut, ends at one edge (lon +-180) and the next
// piece starts at the other with the same latitude (interpolated linearly in longitude between
// the two points either side). A step of more than 180 degrees of longitude counts as a
// crossing. A path that does not cross gives one piece.
std::vector<std::vector<GeoPoint>> splitAtAntimeridian(const std::vector<GeoPoint>& path);

}  // namespace places
