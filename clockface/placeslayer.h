// The places layer: home and DX markers, the short and long great-circle paths between them,
// city clocks, drawn over a map in the equirectangular frame; and the hover text of a point.
// Drawn with QPainter onto any QImage of a 32-bit RGB format, at any size. No widgets.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "clockface/clockface.h"
#include "places/cities.h"
#include "places/paths.h"
#include "places/place.h"
#include "places/zones.h"

namespace clockface {

// Pixel position of a point of the Earth on a map covering the rectangle map:
// x = map.x + (lon + 180) / 360 · W, y = map.y + (90 − lat) / 180 · H (W, H the map's size in
// pixels), so that lon −180 is the map's left edge and lon +180 its right edge (one past the
// last column), lat 90 the top edge.
QPointF mapPoint(const QRect& map, places::GeoPoint p);

// The point of the Earth under the centre of pixel (x, y) of that map, the inverse of
// mapPoint; pixels outside the map give latitudes and longitudes clamped into [-90, 90] and
// [-180, 180].
places::GeoPoint geoPointAt(const QRect& map, int x, int y);

// A named marker (home or DX).
struct Marker {
  places::GeoPoint where;
  QString name;  // shown in its label, e.g. "Berlin" or "52.50, 13.40"
};

// The marker of a place the user named: the city's name, or the coordinates ("52.50, 13.40").
Marker placeMarker(const places::Place& p);

// What the layer shows; the shell and the renderer fill it from their options.
struct PlacesScene {
  std::optional<Marker> home;
  std::optional<Marker> dx;
  bool greatCircle = false;          // short and long path between home and DX (needs both)
  std::vector<places::City> cities;  // city clocks: name and local time (hh:mm) of each
};

// In the Look (clockface.h) Colour, markers and paths are coloured and antialiased; in TwoColour,
// over a map that is black and white itself, paths and leader lines invert the pixels under
// them, and markers and labels are black and white, each outlined in the other colour, so that
// every mark reads on the map's black and on its white.

// A label to place: a box of size next to a marker at anchor. Larger priority is placed first.
struct LabelRequest {
  QPointF anchor;
  QSize size;
  int64_t priority = 0;
  double clearance = 0;  // gap between anchor and the label's nearer side, pixels
};

// Boxes for labels inside bounds, none overlapping another (with a gap of one pixel) nor any
// of the obstacles (the markers' boxes). Labels go in order of decreasing priority (equal
// priorities: request order); each takes the first position that fits from: right, left,
// above, below and the four corners of its anchor, then stacked rows further up and down on
// either side; among the positions that fit, the first that covers none of the avoid points
// (the paths' vertices) wins, the first of all when each covers some. A label that fits
// nowhere is dropped (nullopt), as is one larger than bounds. Result i belongs to request i.
std::vector<std::optional<QRect>> placeLabels(const QRect& bounds, const std::vector<LabelRequest>& requests,
                                              const std::vector<QRect>& obstacles,
                                              const std::vector<QPointF>& avoid = {});

// One label as laid out.
struct PlacedLabel {
  enum class Kind { Home, Dx, City };
  Kind kind = Kind::City;
  QPointF anchor;  // the marker's pixel position
  QStringList lines;
  std::optional<QRect> box;  // nullopt: dropped, there was no free place for it
};

struct PlacesLayout {
  int fontPixels = 0;               // font size of the labels
  int markerRadius = 0;             // pixels
  double scale = 1;                 // map height / 320, at least 1: line widths and dashes grow with it
  std::vector<PlacedLabel> labels;  // home, DX, then the cities in scene order
  std::vector<std::vector<QPointF>> shortPath;  // pieces, split at the map's edge
  std::vector<std::vector<QPointF>> longPath;
};

// The label font for a map height (pixels): the application's font at a pixel size that grows
// with the map (11 px at the classic 320 rows, 9 px at least). Needs a QGuiApplication.
QFont labelFont(int mapHeight, Look look);

// Where everything goes on map for scene at instant: paths (when greatCircle and both
// markers are set) and labels (home "Home <name>"; DX "DX <name>" plus, with the paths,
// "SP <km> km <bearing>°" ("SP 0 km" when home and DX are one point) and "LP <km> km <bearing>°";
// each city "<name> hh:mm" in its zone's local time). Home and DX labels are placed before the
// cities, cities by population.
// Needs a QGuiApplication (fonts).
PlacesLayout layoutPlaces(const QRect& map, const PlacesScene& scene, const QDateTime& instant, Look look,
                          const places::ZoneMap& zones = places::ZoneMap::shipped());

// Draws scene over the map rectangle of image (a 32-bit RGB image, e.g. the window's client
// area, platform::Surface::target(), or the renderer's picture; nothing outside map is
// touched). Draw it after every drawImage, which overwrites the map area; the pixels are
// within the area drawImage counts in the surface's drawnRect. A city whose label was dropped
// keeps its marker. A marker that crosses the map's left or right side shows at the other side
// too (wrapShifts), as the Sun's and the Moon's do. Needs a QGuiApplication (fonts).
void drawPlaces(QImage& image, const QRect& map, const PlacesScene& scene, const QDateTime& instant,
                Look look, const places::ZoneMap& zones = places::ZoneMap::shipped());

// Hour and minute of instant in the zone of a point ("14:05"), from the zone map and the
// system's tz database; "--:--" when the database lacks the zone.
QString localClock(places::GeoPoint p, const QDateTime& instant,
                   const places::ZoneMap& zones = places::ZoneMap::shipped());

// places::refreshZoneData for the zones of scene's city clocks and the database's folder:
// true when the tz database has changed since the last call and zones are read afresh. For a
// program that runs for weeks, about once a minute, not on every tick.
bool refreshZoneData(const PlacesScene& scene, const places::ZoneMap& zones = places::ZoneMap::shipped());

// Geometric altitude of the Sun's centre above the horizon of a point (no refraction), degrees
// in [-90, 90], from the classic solar theory (astro's sunpos and gmst): sin h = sin φ sin δ +
// cos φ cos δ cos H, H = GMST + λ − α.
double sunAltitude(places::GeoPoint p, const QDateTime& instant);

// The hover tooltip of a point at instant, one fact a line (English day and month names):
//   35.68° N, 139.65° E
//   Tokyo JP, 3 km                         (the nearest listed city within 100 km, if any)
//   Asia/Tokyo: Tue 22 Dec 17:05 JST, UTC+09:00  ("Asia/Tokyo: not in the system's time-zone
//                                          data" when the tz database lacks the zone)
//   Sun altitude -12.3°                    (sunAltitude, to 0.1°)
QString hoverText(places::GeoPoint p, const QDateTime& instant,
                  const places::CityTable& cities = places::CityTable::shipped(),
                  const places::ZoneMap& zones = places::ZoneMap::shipped());

}  // namespace clockface
