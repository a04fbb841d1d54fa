#include "clockface/placeslayer.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "astro/astro.h"
#include "clockface/clockface.h"
#include "places/localtime.h"

namespace clockface {

namespace {

// Points drawn along each path: a vertex at most a degree of arc from the next (the short path
// is at most half a turn, the long one less than a whole turn), far below a pixel's worth of
// chord error at any usual map size.
constexpr int kShortPathSteps = 180;
constexpr int kLongPathSteps = 360;
constexpr int kLabelPad = 2;                // pixels between a label's border and its text
constexpr int kStackRows = 6;               // stacked rows tried above and below on each side
constexpr double kUnixEpochJd = 2440587.5;  // Julian date of 1970-01-01 00:00 UTC, days
constexpr double kMsPerDay = 86400000.0;

QString fromView(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The time at instant in the zone of p; nullopt when the system's tz database lacks that zone
// (an older tzdata than the map's). The nautical zone does not stand in on land: its clock can
// be hours off there (Madrid's, an hour or two).
std::optional<places::ZoneTime> zoneTimeAt(places::GeoPoint p, const QDateTime& instant,
                                           const places::ZoneMap& zones) {
  return places::zoneTime(fromView(zones.zoneAt(p.lat, p.lon)), instant);
}

// "UTC+05:30", "UTC-10:00", "UTC+00:00".
QString utcOffset(int seconds) {
  const int a = std::abs(seconds);
  return QStringLiteral("UTC%1%2:%3")
      .arg(QChar(seconds < 0 ? u'-' : u'+'))
      .arg(a / 3600, 2, 10, QChar(u'0'))
      .arg(a / 60 % 60, 2, 10, QChar(u'0'));
}

// Whole degrees of a bearing in [0, 360), 359.6 shown as 0.
int wholeDegrees(double bearing) {
  return static_cast<int>(std::lround(bearing)) % 360;
}

QRect markerBox(QPointF anchor, int radius) {
  const int x = static_cast<int>(std::floor(anchor.x()));
  const int y = static_cast<int>(std::floor(anchor.y()));
  return QRect(x - radius - 1, y - radius - 1, 2 * radius + 3, 2 * radius + 3);
}

// How far a marker of radius drawn at a point reaches round it, pixels: markerBox's half-width
// and the pixel the point lies in.
double markerReach(int radius) {
  return radius + 2.0;
}

// r moved the least distance that puts it inside bounds (r no larger than bounds).
QRect clampInto(QRect r, const QRect& bounds) {
  r.moveLeft(std::clamp(r.left(), bounds.left(), bounds.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), bounds.top(), bounds.bottom() - r.height() + 1));
  return r;
}

// Top-left corners to try for a w x h box beside anchor at gap g, in order of preference.
std::vector<QPointF> candidateCorners(QPointF a, double w, double h, double g) {
  const double right = a.x() + g, left = a.x() - g - w, midX = a.x() - w / 2;
  const double above = a.y() - g - h, below = a.y() + g, midY = a.y() - h / 2;
  std::vector<QPointF> c = {{right, midY},  {left, midY},   {midX, above}, {midX, below},
                            {right, above}, {right, below}, {left, above}, {left, below}};
  for (int k = 1; k <= kStackRows; ++k) {
    const double dy = k * (h + 2);
    c.insert(c.end(), {{right, midY - dy}, {right, midY + dy}, {left, midY - dy}, {left, midY + dy}});
  }
  return c;
}

// The point of r nearest to p.
QPointF nearestPoint(const QRect& r, QPointF p) {
  return {std::clamp(p.x(), double(r.left()), double(r.right() + 1)),
          std::clamp(p.y(), double(r.top()), double(r.bottom() + 1))};
}

// The look's colours; in TwoColour only black and white.
struct Palette {
  QColor ink;        // outlines, text
  QColor halo;       // the outline of city markers where ink would not show
  QColor labelFill;  // label boxes
  QColor shortPath, longPath, home, dx, city;
};

Palette paletteFor(Look look) {
  const QColor black(Qt::black), white(Qt::white);
  if (look == Look::TwoColour) {
    return {.ink = black,
            .halo = white,
            .labelFill = white,
            .shortPath = black,
            .longPath = black,
            .home = white,
            .dx = white,
            .city = black};
  }
  return {.ink = black,
          .halo = white,
          .labelFill = QColor(255, 255, 225),
          .shortPath = QColor(230, 0, 0),
          .longPath = QColor(0, 170, 255),
          .home = QColor(0, 190, 0),
          .dx = QColor(220, 0, 220),
          .city = QColor(255, 210, 0)};
}

void drawPolylines(QPainter& p, const std::vector<std::vector<QPointF>>& pieces) {
  for (const auto& piece : pieces) p.drawPolyline(piece.data(), static_cast<int>(piece.size()));
}

// A pen of width w whose dashes are dashPx pixels long with gapPx pixels between, whatever
// the width (Qt counts dash patterns in pen widths).
QPen dashedPen(const QColor& c, double w, double dashPx, double gapPx) {
  QPen pen(c, w, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
  pen.setDashPattern({dashPx / w, gapPx / w});
  return pen;
}

void drawPaths(QPainter& p, const PlacesLayout& layout, const Palette& pal, Look look) {
  const double s = layout.scale;
  if (look == Look::TwoColour) {
    // Inverted, as the daylight is: white where the map is black and black where it is white.
    // White's difference with a black or white pixel is the other of the two, so no third
    // value appears.
    const double w = std::round(2 * s);
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(dashedPen(QColor(Qt::white), w, 6 * s, 5 * s));
    drawPolylines(p, layout.longPath);
    p.setPen(QPen(QColor(Qt::white), w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    drawPolylines(p, layout.shortPath);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  p.setPen(dashedPen(pal.longPath, 2 * s, 6 * s, 4 * s));
  drawPolylines(p, layout.longPath);
  p.setPen(QPen(pal.shortPath, 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  drawPolylines(p, layout.shortPath);
}

void drawMarker(QPainter& p, const PlacedLabel& l, int radius, const Palette& pal, Look look) {
  const QRectF disc(l.anchor.x() - radius, l.anchor.y() - radius, 2.0 * radius, 2.0 * radius);
  switch (l.kind) {
    case PlacedLabel::Kind::Home:
    case PlacedLabel::Kind::Dx: {
      const QRectF outer = disc.adjusted(-1, -1, 1, 1);
      p.setPen(QPen(pal.ink, 1));
      p.setBrush(l.kind == PlacedLabel::Kind::Home ? pal.home : pal.dx);
      if (l.kind == PlacedLabel::Kind::Home)
        p.drawEllipse(outer);
      else
        p.drawRect(outer);
      // A centre dot, so that the exact point shows in either look.
      p.setPen(Qt::NoPen);
      p.setBrush(pal.ink);
      p.drawRect(QRectF(l.anchor.x() - 1, l.anchor.y() - 1, 2, 2));
      break;
    }
    case PlacedLabel::Kind::City:
      p.setPen(QPen(look == Look::TwoColour ? pal.halo : pal.ink, 1));
      p.setBrush(pal.city);
      p.drawEllipse(disc);
      break;
  }
}

void drawLeader(QPainter& p, const PlacedLabel& l, int clearance, const Palette& pal, Look look) {
  const QPointF end = nearestPoint(*l.box, l.anchor);
  if (std::hypot(end.x() - l.anchor.x(), end.y() - l.anchor.y()) <= clearance + 2) return;
  if (look == Look::TwoColour) {
    // Inverted, like the paths, so that it shows on black and on white.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.setPen(QPen(QColor(Qt::white), 1));
    p.drawLine(l.anchor, end);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  const bool city = l.kind == PlacedLabel::Kind::City;
  p.setPen(QPen(city ? pal.city : l.kind == PlacedLabel::Kind::Home ? pal.home : pal.dx, 1));
  p.drawLine(l.anchor, end);
}

void drawLabel(QPainter& p, const PlacedLabel& l, const QFontMetrics& fm, const Palette& pal) {
  const QRect& box = *l.box;
  p.fillRect(box, pal.labelFill);
  p.setPen(QPen(pal.ink, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(box.adjusted(0, 0, -1, -1));  // a 1-pixel pen outlines one pixel past the rect
  for (int i = 0; i < l.lines.size(); ++i)
    p.drawText(box.left() + kLabelPad, box.top() + kLabelPad + i * fm.height() + fm.ascent(), l.lines[i]);
}

// degrees rounded to 0.01 first, so that -0.004 is 0.00 rather than -0.00 (adding 0.0 turns -0 into +0).
double hundredths(double degrees) {
  return std::round(degrees * 100) / 100 + 0.0;
}

}  // namespace

Marker placeMarker(const places::Place& p) {
  if (p.city) return {{p.lat, p.lon}, p.city->name};
  return {{p.lat, p.lon},
          QString::number(hundredths(p.lat), 'f', 2) + QStringLiteral(", ") +
              QString::number(hundredths(p.lon), 'f', 2)};
}

QPointF mapPoint(const QRect& map, places::GeoPoint p) {
  return {map.x() + (p.lon + 180.0) / 360.0 * map.width(), map.y() + (90.0 - p.lat) / 180.0 * map.height()};
}

places::GeoPoint geoPointAt(const QRect& map, int x, int y) {
  if (map.isEmpty()) return {};
  const double lon = (x - map.x() + 0.5) / map.width() * 360.0 - 180.0;
  const double lat = 90.0 - (y - map.y() + 0.5) / map.height() * 180.0;
  return {std::clamp(lat, -90.0, 90.0), std::clamp(lon, -180.0, 180.0)};
}

std::vector<std::optional<QRect>> placeLabels(const QRect& bounds, const std::vector<LabelRequest>& requests,
                                              const std::vector<QRect>& obstacles,
                                              const std::vector<QPointF>& avoid) {
  std::vector<size_t> order(requests.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return requests[a].priority > requests[b].priority; });

  std::vector<std::optional<QRect>> placed(requests.size());
  std::vector<QRect> taken;  // placed boxes grown by the one-pixel gap
  auto isFree = [&](const QRect& r) {
    const auto hits = [&](const QRect& o) { return o.intersects(r); };
    return std::none_of(taken.begin(), taken.end(), hits) &&
           std::none_of(obstacles.begin(), obstacles.end(), hits);
  };
  auto isClear = [&](const QRect& r) {
    const QRectF f = QRectF(r).adjusted(-1, -1, 1, 1);
    return std::none_of(avoid.begin(), avoid.end(), [&](QPointF p) { return f.contains(p); });
  };
  for (size_t i : order) {
    const LabelRequest& req = requests[i];
    const int w = req.size.width(), h = req.size.height();
    if (w <= 0 || h <= 0 || w > bounds.width() || h > bounds.height()) continue;
    std::vector<QRect> free;
    for (QPointF corner : candidateCorners(req.anchor, w, h, req.clearance)) {
      const QRect r = clampInto(
          QRect(static_cast<int>(std::lround(corner.x())), static_cast<int>(std::lround(corner.y())), w, h),
          bounds);
      if (isFree(r)) free.push_back(r);
    }
    if (free.empty()) continue;
    // The first free place that covers none of the avoided points, else the first free one.
    const auto clear = std::find_if(free.begin(), free.end(), isClear);
    placed[i] = clear != free.end() ? *clear : free.front();
    taken.push_back(placed[i]->adjusted(-1, -1, 1, 1));
  }
  return placed;
}

QFont labelFont(int mapHeight, Look look) {
  QFont f = QGuiApplication::font();
  f.setPixelSize(std::max(9, static_cast<int>(std::lround(11.0 * mapHeight / 320.0))));
  // Unsmoothed glyphs have only the pen's colour: no grey edge pixels in the two-colour look.
  if (look == Look::TwoColour) f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

QString localClock(places::GeoPoint p, const QDateTime& instant, const places::ZoneMap& zones) {
  const auto t = zoneTimeAt(p, instant, zones);
  return t ? t->local.toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

bool refreshZoneData(const PlacesScene& scene, const places::ZoneMap& zones) {
  std::vector<QString> names;
  names.reserve(scene.cities.size());
  for (const places::City& c : scene.cities) names.push_back(fromView(zones.zoneAt(c.lat, c.lon)));
  return places::refreshZoneData(names);
}

PlacesLayout layoutPlaces(const QRect& map, const PlacesScene& scene, const QDateTime& instant, Look look,
                          const places::ZoneMap& zones) {
  PlacesLayout out;
  const QFont font = labelFont(map.height(), look);
  const QFontMetrics fm(font);
  out.fontPixels = font.pixelSize();
  out.scale = std::max(1.0, map.height() / 320.0);
  out.markerRadius = std::max(3, static_cast<int>(std::lround(3.0 * map.height() / 320.0)));

  const auto toPixels = [&](const std::vector<places::GeoPoint>& path) {
    std::vector<std::vector<QPointF>> pieces;
    for (const auto& piece : places::splitAtAntimeridian(path)) {
      std::vector<QPointF> px;
      px.reserve(piece.size());
      for (const places::GeoPoint& g : piece) px.push_back(mapPoint(map, g));
      pieces.push_back(std::move(px));
    }
    return pieces;
  };

  std::vector<LabelRequest> requests;
  std::vector<QRect> obstacles;
  const auto add = [&](PlacedLabel::Kind kind, places::GeoPoint where, QStringList lines, int64_t priority,
                       int radius) {
    PlacedLabel l;
    l.kind = kind;
    l.anchor = mapPoint(map, where);
    l.lines = std::move(lines);
    int w = 0;
    for (const QString& s : l.lines) w = std::max(w, fm.horizontalAdvance(s));
    requests.push_back(
        {l.anchor, QSize(w + 2 * kLabelPad, static_cast<int>(l.lines.size()) * fm.height() + 2 * kLabelPad),
         priority, radius + 2.0});
    // A marker crossing the map's side shows at the other side too: labels keep off both.
    for (const int shift : wrapShifts(map, l.anchor.x(), markerReach(radius)))
      obstacles.push_back(markerBox(l.anchor + QPointF(shift, 0), radius));
    out.labels.push_back(std::move(l));
  };

  const int bigRadius = out.markerRadius + 1;
  if (scene.home)
    add(PlacedLabel::Kind::Home, scene.home->where, {QStringLiteral("Home ") + scene.home->name}, INT64_MAX,
        bigRadius);
  if (scene.dx) {
    QStringList lines = {QStringLiteral("DX ") + scene.dx->name};
    if (scene.home && scene.greatCircle) {
      const places::PathFacts f = places::pathFacts(scene.home->where, scene.dx->where);
      const auto line = [](const char* tag, double metres, double bearing) {
        return QStringLiteral("%1 %2 km %3°")
            .arg(QLatin1String(tag))
            .arg(std::lround(metres / 1000.0))
            .arg(wholeDegrees(bearing));
      };
      // Home and DX at one point: no direction leads from one to the other (the azimuth
      // GeographicLib gives for no distance is a convention), so the short path has no bearing.
      if (f.distanceM == 0)
        lines << QStringLiteral("SP 0 km");
      else
        lines << line("SP", f.distanceM, f.bearing);
      lines << line("LP", f.longDistanceM, f.longBearing);
      out.shortPath = toPixels(places::shortPathPoints(scene.home->where, scene.dx->where, kShortPathSteps));
      out.longPath = toPixels(places::longPathPoints(scene.home->where, scene.dx->where, kLongPathSteps));
    }
    add(PlacedLabel::Kind::Dx, scene.dx->where, lines, INT64_MAX - 1, bigRadius);
  }
  for (const places::City& c : scene.cities) {
    const places::GeoPoint where{c.lat, c.lon};
    add(PlacedLabel::Kind::City, where, {c.name + u' ' + localClock(where, instant, zones)}, c.population,
        out.markerRadius);
  }

  // Labels keep off the paths where they can.
  std::vector<QPointF> pathPoints;
  for (const auto* pieces : {&out.shortPath, &out.longPath})
    for (const auto& piece : *pieces) pathPoints.insert(pathPoints.end(), piece.begin(), piece.end());
  const auto boxes = placeLabels(map, requests, obstacles, pathPoints);
  for (size_t i = 0; i < boxes.size(); ++i) out.labels[i].box = boxes[i];
  return out;
}

void drawPlaces(QImage& image, const QRect& map, const PlacesScene& scene, const QDateTime& instant,
                Look look, const places::ZoneMap& zones) {
  const QRect area = map.intersected(image.rect());
  if (area.isEmpty()) return;
  const PlacesLayout layout = layoutPlaces(map, scene, instant, look, zones);
  const Palette pal = paletteFor(look);
  const QFont font = labelFont(map.height(), look);

  QPainter p(&image);
  p.setClipRect(area);
  p.setRenderHint(QPainter::Antialiasing, look == Look::Colour);
  p.setRenderHint(QPainter::TextAntialiasing, look == Look::Colour);
  drawPaths(p, layout, pal, look);
  for (const PlacedLabel& l : layout.labels)
    if (l.box) drawLeader(p, l, layout.markerRadius + 2, pal, look);
  for (const PlacedLabel& l : layout.labels) {
    const int radius = l.kind == PlacedLabel::Kind::City ? layout.markerRadius : layout.markerRadius + 1;
    // At both sides of the map when it crosses one, as the Sun and the Moon are.
    for (const int shift : wrapShifts(map, l.anchor.x(), markerReach(radius))) {
      PlacedLabel copy = l;
      copy.anchor.rx() += shift;
      drawMarker(p, copy, radius, pal, look);
    }
  }
  // Boxes and text on whole pixels, never smoothed.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(font);
  const QFontMetrics fm(font);
  for (const PlacedLabel& l : layout.labels)
    if (l.box) drawLabel(p, l, fm, pal);
}

double sunAltitude(places::GeoPoint p, const QDateTime& instant) {
  const double jd = kUnixEpochJd + static_cast<double>(instant.toMSecsSinceEpoch()) / kMsPerDay;
  double ra = 0, dec = 0, rv = 0, eclipticLon = 0;
  sunpos(jd, 0, &ra, &dec, &rv, &eclipticLon);
  const double hourAngle = gmst(jd) * 15.0 + p.lon - ra;  // degrees
  const double phi = p.lat * kDegToRad, delta = dec * kDegToRad;
  const double s =
      std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(hourAngle * kDegToRad);
  return std::asin(std::clamp(s, -1.0, 1.0)) / kDegToRad;
}

QString hoverText(places::GeoPoint p, const QDateTime& instant, const places::CityTable& cities,
                  const places::ZoneMap& zones) {
  QStringList lines;
  const double lat = hundredths(p.lat), lon = hundredths(p.lon);
  lines << QStringLiteral("%1° %2, %3° %4")
               .arg(std::fabs(lat), 0, 'f', 2)
               .arg(QChar(lat < 0 ? u'S' : u'N'))
               .arg(std::fabs(lon), 0, 'f', 2)
               .arg(QChar(lon < 0 ? u'W' : u'E'));
  double metres = 0;
  if (const places::City* c = cities.nearest(p.lat, p.lon, 100000.0, &metres))
    lines << QStringLiteral("%1 %2, %3 km").arg(c->name, c->country).arg(std::lround(metres / 1000.0));
  if (const auto t = zoneTimeAt(p, instant, zones)) {
    lines << QStringLiteral("%1: %2 %3, %4")
                 .arg(t->zone, QLocale::c().toString(t->local, QStringLiteral("ddd d MMM HH:mm")),
                      t->abbreviation, utcOffset(t->utcOffsetS));
  } else if (const std::string_view zone = zones.zoneAt(p.lat, p.lon); !zone.empty()) {
    lines << fromView(zone) + QStringLiteral(": not in the system's time-zone data");
  }
  // Rounded first, so that -0.04 shows as 0.0 rather than -0.0.
  const double altitude = std::round(sunAltitude(p, instant) * 10) / 10 + 0.0;
  lines << QStringLiteral("Sun altitude %1°").arg(altitude, 0, 'f', 1);
  return lines.join(u'\n');
}

}  // namespace clockface
