// The places layer: the map frame, great-circle paths cut at the map's edge, label layout,
// the two-colour look, and the hover text.
#include "clockface/placeslayer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "daynight/daynight.h"
#include "surface/surface.h"
#include "tests/places/unknown_zone.h"

namespace {

using clockface::Look;
using places::GeoPoint;

constexpr QRgb kSentinel = 0xFF123456;  // a colour that nothing draws

class PlacesLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "placeslayer_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }

  static QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
  }

  static places::City city(const char* query) {
    const places::CityMatch m = places::CityTable::shipped().find(QString::fromUtf8(query));
    EXPECT_TRUE(m.city) << query << ": " << m.error.toStdString();
    return m.city ? *m.city : places::City{};
  }

  // A w x h picture whose top mapRows rows are the coastline map shaded for instant (as the
  // window shows it in that look) and whose rows below are kSentinel, like the band area.
  static QImage mapPicture(int w, int h, int mapRows, const QDateTime& instant, Look look) {
    auto raster = platform::Raster::createMono(kMapWidth, kMapHeight);
    {
      platform::Surface mem(&raster->image());
      renderCoastline(mem);
      clockstate s;
      makeClockContext(&s, kMapWidth, kMapHeight);
      s.now = instant.toSecsSinceEpoch();
      updimage(mem, &s);
    }
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kSentinel);
    platform::Surface dc(&img);
    platform::Surface src(&raster->image());
    dc.stretchCopy(0, 0, w, mapRows, src, 0, 0, kMapWidth, kMapHeight,
                   look == Look::TwoColour ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy);
    return img;
  }

  static void saveShot(const QImage& img, const char* file) {
    QDir().mkpath(QStringLiteral(SHOT_DIR));
    const QString path = QStringLiteral(SHOT_DIR "/") + QLatin1String(file);
    EXPECT_TRUE(img.save(path)) << path.toStdString();
  }

  static bool isBlackOrWhite(QRgb p) { return p == 0xFF000000 || p == 0xFFFFFFFF; }
};

TEST_F(PlacesLayerTest, MapFrameIsEquirectangular) {
  const QRect map(10, 20, 640, 320);
  struct Case {
    const char* name;
    GeoPoint g;
    double x, y;
  };
  const Case cases[] = {
      {"north-west corner", {90, -180}, 10, 20},
      {"south-east corner", {-90, 180}, 650, 340},
      {"Greenwich on the equator", {0, 0}, 330, 180},
      {"Tokyo", {35.68, 139.69}, 10 + (139.69 + 180) / 360 * 640, 20 + (90 - 35.68) / 180 * 320},
  };
  for (const Case& c : cases) {
    const QPointF p = clockface::mapPoint(map, c.g);
    EXPECT_NEAR(p.x(), c.x, 1e-9) << c.name;
    EXPECT_NEAR(p.y(), c.y, 1e-9) << c.name;
  }
  // Back from a pixel: its centre, and clamped off the map.
  const GeoPoint first = clockface::geoPointAt(map, 10, 20);
  EXPECT_NEAR(first.lon, -180 + 0.5 * 360.0 / 640, 1e-9);
  EXPECT_NEAR(first.lat, 90 - 0.5 * 180.0 / 320, 1e-9);
  const GeoPoint off = clockface::geoPointAt(map, 5000, -5000);
  EXPECT_EQ(off.lon, 180);
  EXPECT_EQ(off.lat, 90);
}

// The layer's rectangle in a window is exactly what drawImage covers with the map.
TEST_F(PlacesLayerTest, MapAreaIsWhatTheMapCovers) {
  struct Case {
    int w, h;
    bool showTime;
  };
  const Case cases[] = {{640, 345, true}, {640, 345, false}, {1283, 690, true}, {301, 97, true}};
  auto raster = platform::Raster::createMono(kMapWidth, kMapHeight);
  raster->image().fill(0);
  for (const Case& c : cases) {
    QImage img(c.w, c.h, QImage::Format_RGB32);
    img.fill(kSentinel);
    platform::Surface dc(&img);
    clockface::drawImage(dc, c.w, c.h, *raster, c.showTime, 25, platform::RasterOp::SrcCopy);
    QRect covered;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (img.pixel(x, y) != kSentinel) covered |= QRect(x, y, 1, 1);
    EXPECT_EQ(clockface::mapArea(c.w, c.h, c.showTime, 25), covered)
        << c.w << "x" << c.h << (c.showTime ? " with" : " without") << " the band";
  }
}

// A path that crosses the antimeridian is cut there into pieces ending on the map's two
// edges at one latitude, and both pieces are drawn; one that does not cross stays whole.
TEST_F(PlacesLayerTest, PathsAreCutAtTheMapEdgeAndDrawnOnBothSides) {
  struct Case {
    const char* name;
    GeoPoint home, dx;
    size_t shortPieces, longPieces;
  };
  const Case cases[] = {
      {"Tokyo to Los Angeles: short path over the Pacific", {35.68, 139.69}, {34.05, -118.24}, 2, 1},
      {"Berlin to Sydney: long path over the Pacific", {52.52, 13.40}, {-33.87, 151.21}, 1, 2},
      {"Wellington to Papeete across the line", {-41.29, 174.78}, {-17.53, -149.57}, 2, 1},
      {"Paris to Madrid: short path over Greenwich, uncut", {48.86, 2.35}, {40.42, -3.70}, 1, 2},
      {"same point: long path round the meridian", {52.5, 13.4}, {52.5, 13.4}, 1, 1},
      {"antipodes", {52.5, 13.4}, {-52.5, -166.6}, 1, 2},
      {"equator, half a turn apart", {0, 0}, {0, 180}, 1, 1},
      // Points on the edge meridian given as 180 and -180: the path runs along the edge.
      {"along the edge, 180 to -180", {10, 180}, {50, -180}, 2, 1},
      {"along the edge, -180 to 180", {10, -180}, {50, 180}, 2, 1},
      {"one point given as -180 and as 180", {0, -180}, {0, 180}, 2, 2},
  };
  const QRect map(0, 0, 640, 320);
  const QDateTime when = utc(2026, 12, 22, 8, 0);
  for (const Case& c : cases) {
    clockface::PlacesScene scene;
    scene.home = clockface::Marker{c.home, QStringLiteral("A")};
    scene.dx = clockface::Marker{c.dx, QStringLiteral("B")};
    scene.greatCircle = true;
    const clockface::PlacesLayout layout = clockface::layoutPlaces(map, scene, when, Look::Colour);
    ASSERT_EQ(layout.shortPath.size(), c.shortPieces) << c.name << ": short path pieces";
    ASSERT_EQ(layout.longPath.size(), c.longPieces) << c.name << ": long path pieces";

    for (const auto* pieces : {&layout.shortPath, &layout.longPath}) {
      for (size_t i = 0; i + 1 < pieces->size(); ++i) {
        const QPointF end = (*pieces)[i].back(), start = (*pieces)[i + 1].front();
        EXPECT_TRUE((end.x() == 0 && start.x() == 640) || (end.x() == 640 && start.x() == 0))
            << c.name << ": cut at x " << end.x() << " and " << start.x();
        EXPECT_EQ(end.y(), start.y()) << c.name << ": the two sides of a cut meet at one latitude";
      }
    }

    // Drawn: every piece shows ink within a few pixels of the edge it runs to (the long path
    // is dashed, so some of its vertices there fall in gaps).
    for (Look look : {Look::Colour, Look::TwoColour}) {
      QImage img(640, 320, QImage::Format_RGB32);
      img.fill(look == Look::TwoColour ? 0xFFFFFFFF : 0xFF000000);
      const QRgb ground = img.pixel(0, 0);
      clockface::drawPlaces(img, map, scene, when, look);
      // Ink within a pixel of the piece, somewhere along its last 16 pixels before edgeX.
      const auto inkedNear = [&](const std::vector<QPointF>& piece, double edgeX) {
        for (size_t k = 0; k + 1 < piece.size(); ++k) {
          const QPointF a = piece[k], b = piece[k + 1];
          const int steps = static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y())) + 1;
          for (int t = 0; t <= steps; ++t) {
            const QPointF v = a + (b - a) * (double(t) / steps);
            if (std::fabs(v.x() - edgeX) > 16) continue;
            for (int dy = -1; dy <= 1; ++dy) {
              for (int dx = -1; dx <= 1; ++dx) {
                // A point on the right or bottom edge shows in the last column or row.
                const QPoint q(std::min(static_cast<int>(v.x()), 639) + dx,
                               std::min(static_cast<int>(v.y()), 319) + dy);
                if (img.rect().contains(q) && img.pixel(q) != ground) return true;
              }
            }
          }
        }
        return false;
      };
      for (const auto* pieces : {&layout.shortPath, &layout.longPath}) {
        if (pieces->size() < 2) continue;
        for (const auto& piece : *pieces) {
          for (QPointF end : {piece.front(), piece.back()}) {
            if (end.x() == 0 || end.x() == 640) {
              EXPECT_TRUE(inkedNear(piece, end.x()))
                  << c.name << ": piece drawn up to the edge x " << end.x();
            }
          }
        }
      }
    }
  }
}

// A marker that crosses the map's left or right side (on the antimeridian or within its radius
// of it) shows at both sides, as the Sun's and the Moon's do; one clear of the sides shows once.
TEST_F(PlacesLayerTest, MarkerCrossingASideShowsAtBothSides) {
  enum class Kind { Home, Dx, City };
  struct Case {
    const char* name;
    Kind kind;
    double lon;
    bool both;
  };
  const Case cases[] = {
      {"home on 180", Kind::Home, 180.0, true},       {"home on -180", Kind::Home, -180.0, true},
      {"DX just west of 180", Kind::Dx, 179.6, true}, {"city just east of -180", Kind::City, -179.8, true},
      {"city on 180", Kind::City, 180.0, true},       {"city clear of the side", Kind::City, 176.5, false},
  };
  const QDateTime when = utc(2026, 12, 22, 8, 0);
  for (const QSize size : {QSize(640, 320), QSize(1000, 500)}) {
    const QRect map(QPoint(0, 0), size);
    for (const Case& c : cases) {
      clockface::PlacesScene scene;
      const GeoPoint where{0.0, c.lon};
      if (c.kind == Kind::Home) scene.home = clockface::Marker{where, QStringLiteral("A")};
      if (c.kind == Kind::Dx) scene.dx = clockface::Marker{where, QStringLiteral("B")};
      if (c.kind == Kind::City) {
        places::City city;
        city.name = QStringLiteral("C");
        city.lon = c.lon;
        scene.cities = {city};
      }
      QImage img(size, QImage::Format_RGB32);
      img.fill(0xFF000000);
      clockface::drawPlaces(img, map, scene, when, Look::Colour);
      // Ink in the marker's row within 6 columns of each side.
      const int row = size.height() / 2;
      const auto inked = [&](int x0) {
        for (int x = x0; x < x0 + 6; ++x)
          if (img.pixel(x, row) != 0xFF000000) return true;
        return false;
      };
      const bool left = inked(0), right = inked(size.width() - 6);
      const std::string who = c.name + std::string(", ") + std::to_string(size.width()) + " wide";
      EXPECT_EQ(left && right, c.both) << who << ": left side " << left << ", right side " << right;
      EXPECT_TRUE(left || right) << who << ": drawn at neither side";
    }
  }
}

// With the paths, the DX label tells both paths' distance and bearing; home and DX at one point
// (however given) have no short-path bearing, and the long path is the whole meridian round.
TEST_F(PlacesLayerTest, DxLabelTellsDistanceAndBearing) {
  struct Case {
    const char* name;
    GeoPoint home, dx;
    const char* sp;
    const char* lp;
  };
  const Case cases[] = {
      {"Tokyo to Los Angeles", {35.68, 139.69}, {34.05, -118.24}, "SP 8836 km 56°", "LP 31202 km 236°"},
      {"same point", {52.52, 13.405}, {52.52, 13.405}, "SP 0 km", "LP 40008 km 0°"},
      {"one point as 180 and -180", {10, 180}, {10, -180}, "SP 0 km", "LP 40008 km 0°"},
      {"north pole at two longitudes", {90, 0}, {90, 50}, "SP 0 km", "LP 40008 km 310°"},
      {"four metres apart", {52.52, 13.405}, {52.52, 13.40506}, "SP 0 km 90°", "LP 40033 km 270°"},
  };
  const QDateTime when = utc(2026, 12, 22, 8, 0);
  for (const Case& c : cases) {
    clockface::PlacesScene scene;
    scene.home = clockface::Marker{c.home, QStringLiteral("A")};
    scene.dx = clockface::Marker{c.dx, QStringLiteral("B")};
    scene.greatCircle = true;
    const clockface::PlacesLayout layout =
        clockface::layoutPlaces(QRect(0, 0, 640, 320), scene, when, Look::Colour);
    ASSERT_EQ(layout.labels.size(), 2u) << c.name;
    const QStringList want = {QStringLiteral("DX B"), QString::fromUtf8(c.sp), QString::fromUtf8(c.lp)};
    EXPECT_EQ(layout.labels[1].lines.join(u'|').toStdString(), want.join(u'|').toStdString()) << c.name;
  }
}

// Labels stay inside the map, apart from one another and off every marker.
TEST_F(PlacesLayerTest, LabelsStayInsideAndDoNotOverlap) {
  const auto fixture = [](const char* name, double lat, double lon, int64_t pop) {
    places::City c;
    c.name = QString::fromUtf8(name);
    c.lat = lat;
    c.lon = lon;
    c.population = pop;
    return c;
  };
  const std::vector<places::City> dutch = {city("Amsterdam,NL"), city("Rotterdam,NL"), city("The Hague"),
                                           city("Utrecht,NL"), city("Haarlem")};
  // Five cities crowded into the map's north-east corner, across the date line.
  const std::vector<places::City> corner = {
      fixture("Alpha", 89.5, 179.9, 500), fixture("Bravo", 89.0, 179.5, 400),
      fixture("Charlie", 88.7, -179.8, 300), fixture("Delta", 89.8, 178.9, 200),
      fixture("Echo", 88.2, 179.0, 100)};
  // A city on the date line, whose marker shows at both sides, and one near the left side whose
  // label, kept from its right by a third city's marker, goes above it, where the copy is.
  const std::vector<places::City> dateLine = {fixture("Dateline", 6.75, 180.0, 300),
                                              fixture("Westend", 0.0, -168.75, 200),
                                              fixture("Blocker", 0.0, -157.5, 100)};
  struct Case {
    const char* name;
    QRect map;
    const std::vector<places::City>* cities;
    bool withHomeAndDx;
  };
  const Case cases[] = {
      {"five Dutch cities, classic size", QRect(0, 0, 640, 320), &dutch, false},
      {"five Dutch cities, large", QRect(0, 0, 1920, 960), &dutch, false},
      {"five Dutch cities, home and DX near, small map", QRect(0, 0, 320, 160), &dutch, true},
      {"five cities in the corner", QRect(0, 0, 640, 320), &corner, false},
      {"five cities in the corner, map above a band", QRect(0, 0, 800, 375), &corner, true},
      {"a label beside a marker's copy at the other side", QRect(0, 0, 640, 320), &dateLine, false},
  };
  const QDateTime when = utc(2026, 12, 22, 8, 0);
  for (const Case& c : cases) {
    clockface::PlacesScene scene;
    scene.cities = *c.cities;
    if (c.withHomeAndDx) {
      scene.home = clockface::Marker{{52.2, 4.9}, QStringLiteral("Nearby")};
      scene.dx = clockface::Marker{{89.0, 170.0}, QStringLiteral("Far north")};
      scene.greatCircle = true;
    }
    const clockface::PlacesLayout layout = clockface::layoutPlaces(c.map, scene, when, Look::Colour);
    // Every marker's box, and the box of its copy at the other side when it crosses one.
    std::vector<QRect> markers;
    for (const auto& l : layout.labels) {
      const int r = layout.markerRadius + (l.kind == clockface::PlacedLabel::Kind::City ? 0 : 1);
      const QRect box(static_cast<int>(std::floor(l.anchor.x())) - r,
                      static_cast<int>(std::floor(l.anchor.y())) - r, 2 * r + 1, 2 * r + 1);
      markers.push_back(box);
      if (box.left() < c.map.left()) markers.push_back(box.translated(c.map.width(), 0));
      if (box.right() > c.map.right()) markers.push_back(box.translated(-c.map.width(), 0));
    }
    int placed = 0;
    for (size_t i = 0; i < layout.labels.size(); ++i) {
      const auto& l = layout.labels[i];
      const std::string who = c.name + std::string(": ") + l.lines.join(u' ').toStdString();
      if (!l.box) {
        EXPECT_EQ(l.kind, clockface::PlacedLabel::Kind::City) << who << ": home and DX go first and fit here";
        continue;
      }
      ++placed;
      EXPECT_TRUE(c.map.contains(*l.box)) << who << ": box runs off the map";
      for (size_t j = 0; j < layout.labels.size(); ++j) {
        if (j != i && layout.labels[j].box) {
          EXPECT_FALSE(l.box->intersects(*layout.labels[j].box)) << who << ": overlaps label " << j;
        }
      }
      for (const QRect& m : markers) {
        EXPECT_FALSE(l.box->intersects(m)) << who << ": covers the marker at " << m.x() << "," << m.y();
      }
    }
    EXPECT_GE(placed, 3) << c.name << ": labels placed";
    EXPECT_TRUE(layout.labels[layout.labels.size() - scene.cities.size()].box)
        << c.name << ": the most populous city (listed first) keeps its label";
  }
}

// Where two labels want the only free place, the one of larger priority (population) gets
// it, whichever comes first; equal priorities go by request order.
TEST_F(PlacesLayerTest, CrowdedLabelGoesToTheHigherPriority) {
  const QRect bounds(0, 0, 60, 14);
  struct Case {
    const char* name;
    int64_t left, right;
    bool leftKept;
  };
  const Case cases[] = {{"right outranks", 1, 2, false}, {"left outranks", 2, 1, true}, {"tie", 5, 5, true}};
  for (const Case& c : cases) {
    const std::vector<clockface::LabelRequest> requests = {{QPointF(3, 7), QSize(50, 12), c.left, 2},
                                                           {QPointF(57, 7), QSize(50, 12), c.right, 2}};
    const auto boxes = clockface::placeLabels(bounds, requests, {});
    EXPECT_EQ(boxes[0].has_value(), c.leftKept) << c.name;
    EXPECT_EQ(boxes[1].has_value(), !c.leftKept) << c.name;
    for (const auto& b : boxes) {
      if (b) {
        EXPECT_TRUE(bounds.contains(*b)) << c.name << ": kept label inside";
      }
    }
  }
}

// In the two-colour look every pixel the layer writes is black or white, at any size and with
// every kind of mark; the map below the layer's rectangle is left alone.
TEST_F(PlacesLayerTest, TwoColourLookWritesOnlyBlackAndWhite) {
  clockface::PlacesScene scene;
  scene.home = clockface::Marker{{35.68, 139.69}, QStringLiteral("Tokyo")};
  scene.dx = clockface::Marker{{34.05, -118.24}, QStringLiteral("Los Angeles")};
  scene.greatCircle = true;
  scene.cities = {city("London"), city("São Paulo"), city("Cairo"), city("Mumbai"), city("Sydney")};
  const QDateTime when = utc(2026, 6, 21, 12, 0);
  for (const QSize size : {QSize(640, 345), QSize(1283, 690), QSize(200, 110)}) {
    const int mapRows = size.height() * 320 / 345;
    const QImage before = mapPicture(size.width(), size.height(), mapRows, when, Look::TwoColour);
    QImage img = before;
    clockface::drawPlaces(img, QRect(0, 0, size.width(), mapRows), scene, when, Look::TwoColour);
    long other = 0, changed = 0, band = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const QRgb p = img.pixel(x, y);
        if (y >= mapRows) {
          band += p != kSentinel ? 1 : 0;
          continue;
        }
        other += isBlackOrWhite(p) ? 0 : 1;
        changed += p != before.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(other, 0) << size.width() << "x" << size.height() << ": pixels neither black nor white";
    EXPECT_EQ(band, 0) << size.width() << "x" << size.height() << ": pixels below the map";
    EXPECT_GT(changed, 200) << size.width() << "x" << size.height() << ": pixels the layer drew";
  }
}

// Pictures to look at: home and DX with both paths across the antimeridian, and five city
// clocks close together, in both looks.
TEST_F(PlacesLayerTest, WritesPicturesToLookAt) {
  const QDateTime when = utc(2026, 12, 22, 8, 0);
  clockface::PlacesScene paths;
  paths.home = clockface::Marker{{35.68, 139.69}, QStringLiteral("Tokyo")};
  paths.dx = clockface::Marker{{34.05, -118.24}, QStringLiteral("Los Angeles")};
  paths.greatCircle = true;
  clockface::PlacesScene cities;
  cities.cities = {city("Amsterdam,NL"), city("Rotterdam,NL"), city("The Hague"), city("Utrecht,NL"),
                   city("Haarlem")};
  struct Shot {
    const char* file;
    const clockface::PlacesScene* scene;
    Look look;
    int w, h;
  };
  const Shot shots[] = {{"paths_colour.png", &paths, Look::Colour, 960, 480},
                        {"paths_two_colour.png", &paths, Look::TwoColour, 640, 320},
                        {"cities_colour.png", &cities, Look::Colour, 640, 320},
                        {"cities_two_colour.png", &cities, Look::TwoColour, 640, 320}};
  for (const Shot& s : shots) {
    QImage img = mapPicture(s.w, s.h, s.h, when, s.look);
    clockface::drawPlaces(img, QRect(0, 0, s.w, s.h), *s.scene, when, s.look);
    saveShot(img, s.file);
  }
}

// A place given as coordinates is labelled with them to 0.01 degree; one that rounds to zero
// reads 0.00, never -0.00. A city is labelled with its name.
TEST(PlaceMarker, CoordinatesToTheHundredth) {
  EXPECT_EQ(clockface::placeMarker({52.5049, 13.4, nullptr}).name.toStdString(), "52.50, 13.40");
  EXPECT_EQ(clockface::placeMarker({-33.868, -151.2093, nullptr}).name.toStdString(), "-33.87, -151.21");
  EXPECT_EQ(clockface::placeMarker({-0.004, -0.001, nullptr}).name.toStdString(), "0.00, 0.00");
  const places::PlaceParse berlin = places::parsePlace(u"Berlin");
  ASSERT_TRUE(berlin.place) << berlin.error.toStdString();
  const clockface::Marker m = clockface::placeMarker(*berlin.place);
  EXPECT_EQ(m.name.toStdString(), "Berlin");
  EXPECT_EQ(m.where.lat, berlin.place->lat);
}

TEST_F(PlacesLayerTest, HoverTextTellsPlaceCityZoneAndSun) {
  struct Case {
    const char* name;
    GeoPoint p;
    QDateTime when;
    std::vector<const char*> want;  // lines, in order; "" where any text will do
  };
  const QDateTime winter = utc(2026, 12, 22, 8, 0), summer = utc(2026, 6, 21, 12, 0);
  const Case cases[] = {
      {"Tokyo",
       {35.6895, 139.6917},
       winter,
       {"35.69° N, 139.69° E", "Tokyo JP, 0 km", "Asia/Tokyo: Tue 22 Dec 17:00 JST, UTC+09:00", ""}},
      {"half-hour zone",
       {22.5626, 88.3630},
       winter,
       {"22.56° N, 88.36° E", "Kolkata IN, 0 km", "Asia/Kolkata: Tue 22 Dec 13:30 IST, UTC+05:30", ""}},
      {"west and summer time",
       {40.80, -73.95},
       summer,
       {"40.80° N, 73.95° W", "", "America/New_York: Sun 21 Jun 08:00 EDT, UTC-04:00", ""}},
      {"south, daylight saving in December",
       {-33.87, 151.21},
       winter,
       {"33.87° S, 151.21° E", "Sydney AU, 0 km", "Australia/Sydney: Tue 22 Dec 19:00 AEDT, UTC+11:00", ""}},
      {"open sea: nautical zone, no city, the day before",
       {0.0, -150.0},
       winter,
       {"0.00° N, 150.00° W", "Etc/GMT+10: Mon 21 Dec 22:00 -10, UTC-10:00", ""}},
      {"a hair south and west of 0, 0: the equator and Greenwich, not 0.00 S, 0.00 W",
       {-0.004, -0.001},
       winter,
       {"0.00° N, 0.00° E", "", ""}},
      {"North Pole an hour before the equinox: -0.01 shows as 0.0",
       {90.0, 0.0},
       utc(2026, 3, 20, 13, 46),
       {"90.00° N, 0.00° E", "Etc/GMT: Fri 20 Mar 13:46 GMT, UTC+00:00", "Sun altitude 0.0°"}},
  };
  for (const Case& c : cases) {
    const QStringList got = clockface::hoverText(c.p, c.when).split(u'\n');
    ASSERT_EQ(static_cast<size_t>(got.size()), c.want.size())
        << c.name << ": " << got.join(" | ").toStdString();
    for (size_t i = 0; i < c.want.size(); ++i) {
      if (*c.want[i]) {
        EXPECT_EQ(got[static_cast<qsizetype>(i)].toStdString(), c.want[i]) << c.name << ", line " << i;
      }
    }
    EXPECT_TRUE(got.back().startsWith(u"Sun altitude ")) << c.name << ": " << got.back().toStdString();
  }
}

// A land zone that the system's tz database lacks (an older tzdata than the built-in map's,
// such as one before America/Coyhaique or Europe/Kyiv) has no known time: the city clock and
// the hover text say so rather than show the nautical zone's time, which is Madrid's an hour
// or two off.
TEST_F(PlacesLayerTest, ZoneTheSystemLacksShowsNoTime) {
  ASSERT_FALSE(QTimeZone(testzones::kUnknownZone).isValid());
  QString error;
  const auto zones = testzones::mapWithAnUnknownZone(&error);
  ASSERT_TRUE(zones) << error.toStdString();
  const GeoPoint madrid{40.4165, -3.70256};
  ASSERT_EQ(zones->zoneAt(madrid.lat, madrid.lon), "Europe/Madriq");
  const QDateTime winter = utc(2026, 12, 22, 8, 0);
  EXPECT_EQ(clockface::localClock(madrid, winter, *zones).toStdString(), "--:--");
  const QStringList hover =
      clockface::hoverText(madrid, winter, places::CityTable::shipped(), *zones).split(u'\n');
  ASSERT_EQ(hover.size(), 4) << hover.join(" | ").toStdString();
  EXPECT_EQ(hover[2].toStdString(), "Europe/Madriq: not in the system's time-zone data");
  // At sea the nautical zone is the zone itself, as before.
  EXPECT_EQ(clockface::localClock({0.0, -150.0}, winter, *zones).toStdString(), "22:00");
}

// Sun altitudes against almanac values (declination and equation of time of the day, to
// 0.01°): noon at Greenwich at the June solstice, the pole at the March equinox, the subsolar
// point at the December solstice, and its antipode. Tolerance 0.05°.
TEST_F(PlacesLayerTest, SunAltitudeMatchesTheAlmanac) {
  struct Case {
    const char* name;
    GeoPoint p;
    QDateTime when;
    double want;
  };
  const Case cases[] = {
      {"Greenwich, 2026-06-21 12:00", {51.4779, 0.0}, utc(2026, 6, 21, 12, 0), 90 - 51.4779 + 23.436},
      {"North Pole, 2026-03-20 14:46 (equinox)", {90.0, 0.0}, utc(2026, 3, 20, 14, 46), 0.0},
      {"subsolar point, 2026-12-21 12:00", {-23.435, -0.45}, utc(2026, 12, 21, 12, 0), 90.0},
      {"its antipode", {23.435, 179.55}, utc(2026, 12, 21, 12, 0), -90.0},
  };
  double worst = 0;
  for (const Case& c : cases) {
    const double got = clockface::sunAltitude(c.p, c.when);
    worst = std::max(worst, std::fabs(got - c.want));
    EXPECT_NEAR(got, c.want, 0.05) << c.name;
  }
  std::printf("worst sun altitude error %.4f°\n", worst);
}

}  // namespace
