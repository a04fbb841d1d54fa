// Reference values for the short and long paths between two points (tests/places/paths.tsv),
// computed apart from the library's own code: the short path by the JavaScript port of
// GeographicLib (npm geographiclib-geodesic), the long path's great ellipse by numerical
// integration of the plane section of the WGS84 ellipsoid.
//
// Short path: the geodesic of WGS84, its length s12 (m) and its initial azimuth azi1 at the
// first point (deg from north through east, [0, 360)).
// Long path: the great ellipse is the section of the ellipsoid by the plane through both
// points and the Earth's centre (through the first point and the poles when the points are
// the same or antipodal and no such plane exists). Its length is the ellipse's perimeter
// minus s12, its bearing azi1 + 180 (mod 360). The perimeter is the integral of the curve's
// speed over one turn of the angle in the plane, by the trapezoid rule, which for a smooth
// periodic integrand converges faster than any power of the step; 4096 steps give it to
// well under a micrometre.

import geodesic from 'geographiclib-geodesic';
import { randomPoint, seededRandom } from './random.mjs';

// WGS84: equatorial radius (m) and flattening.
const A = 6378137;
const F = 1 / 298.257223563;
const B = A * (1 - F);
const E2 = F * (2 - F);
const RAD = Math.PI / 180;
const STEPS = 4096;

// Earth-centred Cartesian coordinates (m) of a point on the ellipsoid.
function ecef(lat, lon) {
  const phi = lat * RAD;
  const lambda = lon * RAD;
  const n = A / Math.sqrt(1 - E2 * Math.sin(phi) ** 2);
  return [n * Math.cos(phi) * Math.cos(lambda), n * Math.cos(phi) * Math.sin(lambda), n * (1 - E2) * Math.sin(phi)];
}

const cross = (p, q) => [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]];
const norm = (p) => Math.hypot(p[0], p[1], p[2]);
const scale = (p, k) => [p[0] * k, p[1] * k, p[2] * k];

// Perimeter (m) of the ellipsoid's section by the plane through the centre with unit vectors
// u and v spanning it.
function sectionPerimeter(u, v) {
  let sum = 0;
  for (let k = 0; k < STEPS; k++) {
    const t = (2 * Math.PI * k) / STEPS;
    const d = [0, 1, 2].map((i) => Math.cos(t) * u[i] + Math.sin(t) * v[i]);
    const dd = [0, 1, 2].map((i) => -Math.sin(t) * u[i] + Math.cos(t) * v[i]);
    // r(t) = rho d with rho chosen to put the point on the ellipsoid.
    const q = (d[0] ** 2 + d[1] ** 2) / A ** 2 + d[2] ** 2 / B ** 2;
    const dq = (2 * (d[0] * dd[0] + d[1] * dd[1])) / A ** 2 + (2 * d[2] * dd[2]) / B ** 2;
    const rho = 1 / Math.sqrt(q);
    const drho = -0.5 * dq * rho ** 3;
    sum += norm([0, 1, 2].map((i) => drho * d[i] + rho * dd[i]));
  }
  return (sum * 2 * Math.PI) / STEPS;
}

// Perimeter (m) of the great ellipse through two points, or of the meridian ellipse through
// the first when the points are the same or antipodal.
export function greatEllipsePerimeter(lat1, lon1, lat2, lon2) {
  const p = ecef(lat1, lon1);
  const q = ecef(lat2, lon2);
  let n = cross(p, q);
  if (norm(n) <= 1e-12 * norm(p) * norm(q)) n = [-Math.sin(lon1 * RAD), Math.cos(lon1 * RAD), 0];
  n = scale(n, 1 / norm(n));
  const u = scale(p, 1 / norm(p));
  return sectionPerimeter(u, cross(n, u));
}

// An azimuth, deg, reduced into [0, 360).
function turn(deg) {
  const r = ((deg % 360) + 360) % 360;
  return r >= 360 ? r - 360 : r;
}

// One reference line from coordinates as printed (so that the test reads the same numbers).
function reference(kind, lat1, lon1, lat2, lon2) {
  const [a1, o1, a2, o2] = [lat1, lon1, lat2, lon2].map((x) => x.toFixed(7));
  const [la1, lo1, la2, lo2] = [a1, o1, a2, o2].map(Number);
  const g = geodesic.Geodesic.WGS84.Inverse(la1, lo1, la2, lo2);
  const perimeter = greatEllipsePerimeter(la1, lo1, la2, lo2);
  return [
    kind,
    a1,
    o1,
    a2,
    o2,
    g.s12.toFixed(4),
    turn(g.azi1).toFixed(10),
    (perimeter - g.s12).toFixed(4),
    turn(g.azi1 + 180).toFixed(10),
  ].join('\t');
}

// Longitude reduced into [-180, 180).
const wrap = (lon) => ((((lon + 180) % 360) + 360) % 360) - 180;

// The reference table's text: random pairs, near-antipodal pairs, pairs across the
// antimeridian and the degenerate ones (same point, exact antipodes).
export function pathsTsv() {
  const random = seededRandom(20260621);
  const lines = ['kind\tlat1\tlon1\tlat2\tlon2\tdistance_m\tbearing\tlong_distance_m\tlong_bearing'];
  for (let k = 0; k < 300; k++) {
    const p = randomPoint(random);
    const q = randomPoint(random);
    lines.push(reference('random', p.lat, p.lon, q.lat, q.lon));
  }
  for (let k = 0; k < 100; k++) {
    // The antipode of a random point, moved by up to 0.5 deg in each coordinate.
    const p = randomPoint(random);
    const dlat = (random() - 0.5) * 1;
    const dlon = (random() - 0.5) * 1;
    const lat2 = Math.max(-90, Math.min(90, -p.lat + dlat));
    lines.push(reference('near-antipodal', p.lat, p.lon, lat2, wrap(p.lon + 180 + dlon)));
  }
  for (let k = 0; k < 100; k++) {
    // East of 170 E to west of 170 W (or the other way round), any latitude.
    const p = randomPoint(random);
    const q = randomPoint(random);
    const lon1 = 170 + 10 * random();
    const lon2 = -180 + 10 * random();
    if (k % 2 === 0) lines.push(reference('antimeridian', p.lat, lon1, q.lat, lon2));
    else lines.push(reference('antimeridian', p.lat, lon2, q.lat, lon1));
  }
  const fixed = [
    ['same point', 48.8534, 2.3488, 48.8534, 2.3488],
    ['same point', 0, 0, 0, 0],
    ['same point', -33.86785, 151.20732, -33.86785, 151.20732],
    ['antipodal', 30, 40, -30, -140],
    ['antipodal', 0, 0, 0, 180],
    ['antipodal', 0, 90, 0, -90],
    ['antipodal', -45, 170, 45, -10],
    ['along equator', 0, -10, 0, 50],
    ['along meridian', -40, 20, 60, 20],
    ['to a pole', 52.52437, 13.41053, 90, 0],
    ['across the antimeridian', 35.6895, 139.69171, 21.30694, -157.85834],
  ];
  for (const [kind, ...c] of fixed) lines.push(reference(kind, ...c));
  return lines.join('\n') + '\n';
}
