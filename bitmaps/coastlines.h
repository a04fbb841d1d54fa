// The built-in world land polygons (Natural Earth 1:50m, bitmaps/land_50m.inc) in degrees, for
// drawing the coastline at any size.
//
// Byte format, version 1 (written by tools/coastline/polygons.mjs):
//   "UXCL"               4 bytes, magic; then the version, 1 byte
//   scaleX scaleY translateX translateY
//                        IEEE 754 binary64, little-endian, 8 bytes each: a vertex (x, y) on the
//                        integer grid lies at lon = x * scaleX + translateX, lat = y * scaleY +
//                        translateY degrees (the TopoJSON source's own quantisation)
//   maxX maxY            varints: every x lies in 0 ... maxX, every y in 0 ... maxY
//   ringCount            varint; then each ring:
//     n                  varint, vertices (>= 3; the ring closes from the last back to the first)
//     n times            varint zigzag(dx) * 2 + coast, varint zigzag(dy): the step from the
//                        vertex before in the file ((0, 0) before the first), and coast = 1
//                        when the ring's edge ending at this vertex is coastline (for the
//                        ring's first vertex, the closing edge), 0 for a seam
//   nothing after the last ring.
// varint: unsigned LEB128 (7 bits a byte, low group first, high bit = more follows);
// zigzag(v) = 2v for v >= 0, -2v - 1 for v < 0.
//
// The rings lie inside -180 ... +180 degrees of longitude: rings crossing the antimeridian are
// cut on it, and Antarctica's is closed along 89.999 S. Seams are those cuts and that closure:
// they bound the land but are no coastline.
#pragma once

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <optional>
#include <span>

namespace bitmaps {

// Land outlines. Points are QPointF(longitude, latitude), degrees east and north.
struct Coastlines {
  // Closed rings (the first vertex not repeated), in file order. Holes (the Caspian Sea) are
  // rings of their own: fill them together with the odd-even rule, as `land` does.
  QList<QPolygonF> rings;
  // The coastline: each ring's coast edges as open polylines, seams left out. A ring without
  // seams gives one polyline ending on its first vertex; the others end on the antimeridian.
  QList<QPolygonF> coasts;
  // Every ring as a closed subpath, Qt::OddEvenFill: the land area.
  QPainterPath land;
};

// Decodes bytes in the format above; nullopt when they are not in it (bad magic or version,
// truncated, a vertex off the grid, a ring of fewer than 3 vertices, bytes left over). Counts
// are checked against the bytes left before anything is allocated for them.
std::optional<Coastlines> decodeCoastlines(std::span<const unsigned char> bytes);

// The built-in polygon bytes (bitmaps/land_50m.inc).
std::span<const unsigned char> builtInCoastlineBytes();

// The built-in polygons, decoded on the first call (thread-safe) and kept for the process.
const Coastlines& coastlines();

}  // namespace bitmaps
