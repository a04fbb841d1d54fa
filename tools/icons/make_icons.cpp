// Offline generator of UmbrixWin's desktop icon: a globe with its left side in daylight and its
// right side in night, as MAIN_ICON shows it (the same sun, tilt and continents as
// tools/make_main_icon.py), drawn as vector shapes.
//   make_icons OUTDIR   writes OUTDIR/hicolor/NxN/apps/umbrixwin.png for every hicolor size
//                       and OUTDIR/hicolor/scalable/apps/umbrixwin.svg
// Each PNG is drawn at its own size from the geometry (outline width, margin and which
// continents are big enough to show are chosen per size); none is scaled from another. The
// SVG holds the 256 px drawing's shapes. The outputs are committed under data/icons; the build
// never runs this (tests/install checks that the committed files are what it makes).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QTextStream>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr std::array kSizes{16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kSvgSize = 256;  // the drawing the SVG holds, in its own units

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kCentreLon = 20.0;  // longitude facing the viewer, degrees
constexpr double kTilt = 20.0;       // the axis leans this far to the right, degrees

struct Vec3 {
  double x, y, z;  // x right, y down, z towards the viewer; unit sphere
};
double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 unit(Vec3 v) {
  const double n = std::sqrt(dot(v, v));
  return {v.x / n, v.y / n, v.z / n};
}
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Towards the sun: upper left, in front.
const Vec3 kSun = unit({-0.86, -0.30, 0.42});

// Continents as circles on the sphere: centre longitude and latitude, angular radius (degrees).
struct Blob {
  double lon, lat, radius;
};
constexpr std::array<Blob, 12> kBlobs{{{18, 8, 17},
                                       {25, -18, 12},
                                       {12, 46, 9},
                                       {40, 48, 13},
                                       {75, 52, 14},
                                       {78, 22, 9},
                                       {105, 30, 12},
                                       {-58, -12, 14},
                                       {-66, -34, 7},
                                       {-98, 44, 16},
                                       {-40, 70, 8},
                                       {135, -25, 11}}};

// Light levels (cosine of the sun's zenith angle) of the shading's edges.
constexpr double kTwilight = 0.12;  // below this: twilight
constexpr double kNight = -0.05;    // below this: night

// The point of the sphere at a latitude and longitude, in view coordinates.
Vec3 viewOf(double latDeg, double lonDeg) {
  const double lat = latDeg * kDeg, dl = (lonDeg - kCentreLon) * kDeg;
  const double ax = std::cos(lat) * std::sin(dl), ay = -std::sin(lat), z = std::cos(lat) * std::cos(dl);
  const double c = std::cos(kTilt * kDeg), s = std::sin(kTilt * kDeg);
  return {ax * c - ay * s, ax * s + ay * c, z};
}

// A circle on the sphere: the points at angular distance radius (degrees) from centre.
std::vector<Vec3> sphereCircle(Vec3 centre, double radiusDeg, int samples) {
  const Vec3 helper = std::abs(centre.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
  const Vec3 u = unit(cross(centre, helper)), v = cross(centre, u);
  const double c = std::cos(radiusDeg * kDeg), s = std::sin(radiusDeg * kDeg);
  std::vector<Vec3> out;
  for (int i = 0; i < samples; ++i) {
    const double t = 2.0 * std::numbers::pi * i / samples;
    out.push_back({c * centre.x + s * (std::cos(t) * u.x + std::sin(t) * v.x),
                   c * centre.y + s * (std::cos(t) * u.y + std::sin(t) * v.y),
                   c * centre.z + s * (std::cos(t) * u.z + std::sin(t) * v.z)});
  }
  return out;
}

// The drawing of one size, in pixels: where the globe sits and how thick its outline is.
struct Frame {
  double centre;   // x and y of the globe's centre
  double radius;   // the globe's radius
  double outline;  // outline width
};

Frame frameFor(int size) {
  const double outline = std::max(1.0, std::round(size / 40.0));
  const double margin = size / 32.0;  // hicolor icons keep a little room around the picture
  return {size / 2.0, size / 2.0 - margin - outline / 2.0, outline};
}

QPointF project(const Frame& f, Vec3 p) {
  return {f.centre + f.radius * p.x, f.centre + f.radius * p.y};
}

QPainterPath discPath(const Frame& f) {
  QPainterPath disc;
  disc.addEllipse(QPointF(f.centre, f.centre), f.radius, f.radius);
  return disc;
}

// The point of the rim at an angle (radians, from +x towards +y).
QPointF rimPoint(const Frame& f, double angle) {
  return project(f, {std::cos(angle), std::sin(angle), 0});
}

// The visible part of the cap of the sphere within radiusDeg (at most 90) of centre: the
// part of its edge in front, closed along the rim where the edge goes behind the globe.
QPainterPath capPath(const Frame& f, Vec3 centre, double radiusDeg) {
  const int samples = 256;
  const std::vector<Vec3> ring = sphereCircle(centre, radiusDeg, samples);
  auto visible = [&](int i) { return ring[static_cast<std::size_t>((i + samples) % samples)].z >= 0; };
  int first = -1;  // first visible sample after a hidden one
  int shown = 0;
  for (int i = 0; i < samples; ++i) {
    if (visible(i)) ++shown;
    if (visible(i) && !visible(i - 1)) first = i;
  }
  QPainterPath path;
  if (shown == 0) return path;  // the whole cap is behind the globe
  QPolygonF poly;
  if (first < 0) {  // the whole edge is in front
    for (const Vec3& p : ring) poly << project(f, p);
  } else {
    // Where the edge crosses the rim, between samples a (behind or in front) and b.
    auto crossing = [&](int a, int b) {
      const Vec3 p = ring[static_cast<std::size_t>((a + samples) % samples)];
      const Vec3 q = ring[static_cast<std::size_t>((b + samples) % samples)];
      const double t = p.z / (p.z - q.z);
      return std::atan2(p.y + t * (q.y - p.y), p.x + t * (q.x - p.x));
    };
    const double entry = crossing(first - 1, first);
    poly << rimPoint(f, entry);
    int i = first;
    for (; visible(i) && i < first + samples; ++i)
      poly << project(f, ring[static_cast<std::size_t>(i % samples)]);
    const double exit = crossing(i - 1, i);
    // Back along the rim from exit to entry, the way that stays inside the cap.
    double sweep = std::remainder(entry - exit, 2.0 * std::numbers::pi);
    const double mid = exit + sweep / 2.0;
    if (std::cos(mid) * centre.x + std::sin(mid) * centre.y < std::cos(radiusDeg * kDeg))
      sweep += sweep > 0 ? -2.0 * std::numbers::pi : 2.0 * std::numbers::pi;
    const int steps = std::max(2, static_cast<int>(std::abs(sweep) / (2.0 * std::numbers::pi) * samples));
    for (int k = 0; k <= steps; ++k) poly << rimPoint(f, exit + sweep * k / steps);
  }
  path.addPolygon(poly);
  path.closeSubpath();
  return path.intersected(discPath(f));
}

// The visible points whose light (cosine of the sun's zenith angle) is below level.
QPainterPath darkerThan(const Frame& f, double level) {
  if (level >= 0) return discPath(f).subtracted(capPath(f, kSun, std::acos(level) / kDeg));
  return capPath(f, {-kSun.x, -kSun.y, -kSun.z}, std::acos(-level) / kDeg);
}

struct Layer {
  QPainterPath path;
  QColor fill;
  double opacity = 1.0;
  bool glow = false;  // filled with the sunlit glow instead of fill
  double stroke = 0;  // outline width, 0 for none
};

// The icon at one size, back to front. Glow centre and radius follow from the frame.
std::vector<Layer> layersFor(int size) {
  const Frame f = frameFor(size);
  std::vector<Layer> layers;
  const QPainterPath disc = discPath(f);
  layers.push_back({disc, QColor(0x2f, 0x6f, 0xd0)});  // sea
  QPainterPath land;
  for (const Blob& b : kBlobs) {
    // A continent narrower than a pixel would only smudge the small sizes.
    if (b.radius / 90.0 * f.radius < 1.0) continue;
    land = land.united(capPath(f, viewOf(b.lat, b.lon), b.radius));
  }
  layers.push_back({land.simplified(), QColor(0x3f, 0x9a, 0x3a)});
  Layer glow{disc, QColor(255, 255, 255)};
  glow.glow = true;
  layers.push_back(glow);
  layers.push_back({darkerThan(f, kTwilight), QColor(0x0a, 0x14, 0x30), 0.45});
  layers.push_back({darkerThan(f, kNight), QColor(0x0a, 0x14, 0x30), 0.65});
  Layer rim{disc, QColor(0x10, 0x14, 0x20)};
  rim.stroke = f.outline;
  layers.push_back(rim);
  return layers;
}

QRadialGradient glowGradient(const Frame& f) {
  QRadialGradient g(project(f, kSun), f.radius * 1.1);
  g.setColorAt(0, QColor(255, 255, 255, 115));
  g.setColorAt(1, QColor(255, 255, 255, 0));
  return g;
}

QImage draw(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const Frame f = frameFor(size);
  for (const Layer& l : layersFor(size)) {
    p.setOpacity(l.opacity);
    if (l.stroke > 0) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(l.fill, l.stroke));
    } else {
      p.setPen(Qt::NoPen);
      p.setBrush(l.glow ? QBrush(glowGradient(f)) : QBrush(l.fill));
    }
    p.drawPath(l.path);
  }
  p.end();
  return img.convertToFormat(QImage::Format_ARGB32);
}

QString num(double v) {
  return QString::number(std::round(v * 100.0) / 100.0, 'g', 8);
}

// SVG path data of a painter path (move, line and cubic curve elements).
QString pathData(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.isMoveTo()) {
      if (i > 0) d += QStringLiteral("Z");
      d += QStringLiteral("M%1 %2").arg(num(e.x), num(e.y));
    } else if (e.isLineTo()) {
      d += QStringLiteral("L%1 %2").arg(num(e.x), num(e.y));
    } else if (e.isCurveTo()) {
      const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
      d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
               .arg(num(e.x), num(e.y), num(c2.x), num(c2.y), num(end.x), num(end.y));
      i += 2;
    }
  }
  return d + QStringLiteral("Z");
}

QString svg() {
  const Frame f = frameFor(kSvgSize);
  const QPointF sun = project(f, kSun);
  QString out;
  QTextStream s(&out);
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<!-- UmbrixWin's icon: a globe half in daylight, half in night. Made by tools/icons/make_icons. -->\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSvgSize << "\" height=\"" << kSvgSize
    << "\" viewBox=\"0 0 " << kSvgSize << ' ' << kSvgSize << "\">\n"
    << "  <defs>\n"
    << "    <radialGradient id=\"glow\" gradientUnits=\"userSpaceOnUse\" cx=\"" << num(sun.x()) << "\" cy=\""
    << num(sun.y()) << "\" r=\"" << num(f.radius * 1.1) << "\">\n"
    << "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.45\"/>\n"
    << "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0\"/>\n"
    << "    </radialGradient>\n"
    << "  </defs>\n";
  for (const Layer& l : layersFor(kSvgSize)) {
    // Painter paths fill by the even-odd rule; SVG paths by non-zero unless told.
    s << "  <path fill-rule=\"evenodd\" d=\"" << pathData(l.path) << '"';
    if (l.stroke > 0) {
      s << " fill=\"none\" stroke=\"" << l.fill.name() << "\" stroke-width=\"" << num(l.stroke) << '"';
    } else if (l.glow) {
      s << " fill=\"url(#glow)\"";
    } else {
      s << " fill=\"" << l.fill.name() << '"';
    }
    if (l.opacity < 1.0) s << " opacity=\"" << num(l.opacity) << '"';
    s << "/>\n";
  }
  s << "</svg>\n";
  return out;
}

bool writeText(const QString& file, const QString& text) {
  QFile out(file);
  return out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTDIR\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
  for (const int size : kSizes) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    const QString file = dir + QStringLiteral("/umbrixwin.png");
    if (!QDir().mkpath(dir) || !draw(size).save(file, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  const QString dir = root + QStringLiteral("/scalable/apps");
  const QString file = dir + QStringLiteral("/umbrixwin.svg");
  if (!QDir().mkpath(dir) || !writeText(file, svg())) {
    std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
    return 1;
  }
  return 0;
}
