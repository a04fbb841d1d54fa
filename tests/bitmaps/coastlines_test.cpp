// The land polygons: the built-in set's shape, known coast points, the antimeridian and the
// pole, the land area, and the decoding of hand-made and broken byte strings.
#include "bitmaps/coastlines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using bitmaps::Coastlines;
using bitmaps::decodeCoastlines;

// Writes byte strings in the format of coastlines.h, for hand-made fixtures.
struct Bytes {
  std::vector<unsigned char> b;
  Bytes& raw(std::initializer_list<unsigned char> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Bytes& varint(std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) b.push_back(static_cast<unsigned char>(v | 0x80));
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Bytes& binary64(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    for (int k = 0; k < 8; ++k) b.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    return *this;
  }
  // A vertex step with its coast flag.
  Bytes& step(std::int64_t dx, std::int64_t dy, bool coast) {
    const auto zz = [](std::int64_t v) { return static_cast<std::uint64_t>(v >= 0 ? 2 * v : -2 * v - 1); };
    return varint(2 * zz(dx) + (coast ? 1 : 0)).varint(zz(dy));
  }
  // Magic, version, a grid of one step per degree from (-180, -90), maxX 360, maxY 180.
  static Bytes header() {
    Bytes h;
    h.raw({'U', 'X', 'C', 'L', 1}).binary64(1.0).binary64(1.0).binary64(-180.0).binary64(-90.0);
    h.varint(360).varint(180);
    return h;
  }
};

// One ring of four vertices, (10, 10) (20, 10) (20, 20) (10, 20) in grid steps, whose edge into
// (20, 20) is a seam; then a triangle of coast only.
Bytes twoRings() {
  Bytes b = Bytes::header();
  b.varint(2);
  b.varint(4).step(10, 10, true).step(10, 0, true).step(0, 10, false).step(-10, 0, true);
  b.varint(3).step(0, 0, true).step(5, 0, true).step(0, 5, true);
  return b;
}

TEST(CoastlinesDecode, HandMadeRingsGiveDegreesAndCoastRuns) {
  const auto got = decodeCoastlines(twoRings().b);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->rings.size(), 2);
  EXPECT_EQ(got->rings[0],
            QPolygonF({QPointF(-170, -80), QPointF(-160, -80), QPointF(-160, -70), QPointF(-170, -70)}));
  // The first ring's coast runs from (20, 20) round to (20, 10): three edges, one polyline.
  // The triangle starts at (10, 20), the last vertex before it, and is closed.
  ASSERT_EQ(got->coasts.size(), 2);
  EXPECT_EQ(got->coasts[0],
            QPolygonF({QPointF(-160, -70), QPointF(-170, -70), QPointF(-170, -80), QPointF(-160, -80)}));
  EXPECT_EQ(got->coasts[1],
            QPolygonF({QPointF(-170, -70), QPointF(-165, -70), QPointF(-165, -65), QPointF(-170, -70)}));
  EXPECT_TRUE(got->land.contains(QPointF(-165, -75)));
  EXPECT_FALSE(got->land.contains(QPointF(-150, -75)));
}

TEST(CoastlinesDecode, RejectsWhatIsNotInTheFormat) {
  const Bytes good = twoRings();
  const auto cut = [&](std::size_t n) {
    return std::vector<unsigned char>(good.b.begin(), good.b.begin() + n);
  };
  const auto with = [&](auto edit) {
    Bytes b = Bytes::header();
    edit(b);
    return b.b;
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"bad magic", with([](Bytes& b) {
         b.b[0] = 'V';
         b.varint(0);
       })},
      {"version 2", with([](Bytes& b) {
         b.b[4] = 2;
         b.varint(0);
       })},
      {"truncated header", cut(20)},
      {"truncated in a ring", cut(good.b.size() - 1)},
      {"byte after the last ring", with([&](Bytes& b) {
         b.b = good.b;
         b.raw({0});
       })},
      {"vertex right of maxX",
       with([](Bytes& b) { b.varint(1).varint(3).step(361, 0, true).step(-1, 1, true).step(0, 1, true); })},
      {"vertex below 0",
       with([](Bytes& b) { b.varint(1).varint(3).step(0, -1, true).step(1, 1, true).step(0, 1, true); })},
      {"ring of two vertices",
       with([](Bytes& b) { b.varint(1).varint(2).step(1, 1, true).step(1, 1, true); })},
      {"ring count beyond the bytes", with([](Bytes& b) { b.varint(0xFFFFFFFFu).varint(3); })},
      {"vertex count beyond the bytes",
       with([](Bytes& b) { b.varint(1).varint(1'000'000).step(1, 1, true); })},
      {"varint of 6 bytes", with([](Bytes& b) {
         b.varint(1).raw({0x83, 0x80, 0x80, 0x80, 0x80, 0x00});
       })},
      {"not a number for a scale", with([](Bytes& b) {
         std::fill(b.b.begin() + 5, b.b.begin() + 13, 0xFF);
         b.varint(0);
       })},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decodeCoastlines(c.bytes).has_value()) << c.name << ": want nullopt, got rings";
  }
  EXPECT_TRUE(decodeCoastlines(with([](Bytes& b) { b.varint(0); })).has_value()) << "no rings at all";
}

// Gives the vertices of the built-in coast lines.
std::vector<QPointF> coastVertices() {
  std::vector<QPointF> out;
  for (const QPolygonF& line : bitmaps::coastlines().coasts) out.insert(out.end(), line.begin(), line.end());
  return out;
}

TEST(BuiltInCoastlines, ShapeOfTheWorld) {
  const Coastlines& c = bitmaps::coastlines();
  // The 1:50m land has 1421 rings. Cutting at the antimeridian splits two (Wrangel Island,
  // and Eurasia at the Chukchi Peninsula); two without area go (the strip along the pole
  // that the data gives Antarctica as a hole, and a spike off Novaya Zemlya).
  EXPECT_EQ(c.rings.size(), 1421);
  double west = 0, east = 0, south = 0, north = 0;
  for (const QPolygonF& ring : c.rings) {
    const QRectF box = ring.boundingRect();
    west = std::min(west, box.left());
    east = std::max(east, box.right());
    south = std::min(south, box.top());
    north = std::max(north, box.bottom());
  }
  EXPECT_EQ(west, -180.0);
  EXPECT_EQ(east, 180.0);
  EXPECT_NEAR(south, -89.999, 1e-9) << "Antarctica closed along the data's pole line";
  EXPECT_NEAR(north, 83.6, 0.01) << "north coast of Greenland";
  // The coast stops where Antarctica's ice shelves do (about 85 S), not at the pole closure.
  double southernCoast = 0;
  for (const QPointF& p : coastVertices()) southernCoast = std::min(southernCoast, p.y());
  EXPECT_GT(southernCoast, -86.0);
  EXPECT_LT(southernCoast, -84.0);
}

TEST(BuiltInCoastlines, KnownCoastPointsHaveAVertexNearby) {
  // Tolerance: 0.1 degree (about 11 km), well above the data's generalisation near these.
  constexpr double kTolerance = 0.1;  // degrees, east-west scaled by cos(latitude)
  struct Case {
    const char* name;
    double lon, lat;
  };
  const Case cases[] = {
      {"Europa Point, Gibraltar", -5.345, 36.11},
      {"Cape of Good Hope", 18.474, -34.357},
      {"Land's End", -5.71, 50.07},
      {"Cape Dezhnev (west of 180)", -169.65, 66.08},
      {"Cape York, Australia", 142.53, -10.69},
      {"San Francisco, Ocean Beach", -122.51, 37.78},
      {"Honolulu (an island)", -157.86, 21.3},
      {"Nordkapp", 25.78, 71.17},
  };
  const std::vector<QPointF> vertices = coastVertices();
  double worst = 0;
  for (const Case& c : cases) {
    double best = 1e9;
    for (const QPointF& p : vertices) {
      best = std::min(best, std::hypot((p.x() - c.lon) * std::cos(c.lat * M_PI / 180), p.y() - c.lat));
    }
    worst = std::max(worst, best);
    EXPECT_LT(best, kTolerance) << c.name << ": want a coast vertex within " << kTolerance << " deg, got "
                                << best;
  }
  std::printf("worst distance to a known coast point: %.3f deg\n", worst);
}

// Coast lines that are not closed end on the antimeridian, and each end on +180 meets one on
// -180 at the same latitude: the coast goes on across the cut, and nothing runs along it.
// Tolerance 0.01 degree: Natural Earth cuts Fiji's Vanua Levu itself, with the two sides'
// vertices 0.0017 degree apart; the cuts made by the generator meet exactly.
TEST(BuiltInCoastlines, CoastCrossesTheAntimeridianWithoutSeamsOrStreaks) {
  std::vector<double> eastEnds, westEnds;
  double longestEdge = 0;
  for (const QPolygonF& line : bitmaps::coastlines().coasts) {
    for (qsizetype k = 1; k < line.size(); ++k) {
      longestEdge = std::max(longestEdge, std::abs(line[k].x() - line[k - 1].x()));
      EXPECT_FALSE(std::abs(line[k].x()) == 180 && line[k].x() == line[k - 1].x())
          << "coast edge along the meridian at latitude " << line[k].y();
    }
    if (line.first() == line.last()) continue;
    for (const QPointF& end : {line.first(), line.last()}) {
      ASSERT_EQ(std::abs(end.x()), 180.0) << "open coast line ends at " << end.x() << ", " << end.y();
      (end.x() > 0 ? eastEnds : westEnds).push_back(end.y());
    }
  }
  std::sort(eastEnds.begin(), eastEnds.end());
  std::sort(westEnds.begin(), westEnds.end());
  ASSERT_EQ(eastEnds.size(), westEnds.size());
  double worst = 0;
  for (std::size_t k = 0; k < eastEnds.size(); ++k) {
    worst = std::max(worst, std::abs(eastEnds[k] - westEnds[k]));
    EXPECT_NEAR(eastEnds[k], westEnds[k], 0.01) << "coast end on +180 without a partner on -180";
  }
  std::printf("worst latitude gap across the antimeridian: %.4f deg\n", worst);
  EXPECT_GE(eastEnds.size(), 6u) << "Fiji, Wrangel Island, Chukotka, Antarctica";
  EXPECT_LT(longestEdge, 10.0) << "longest coast edge, degrees of longitude";
}

TEST(BuiltInCoastlines, LandAreaFillsLandAndLeavesSeaAndTheCaspian) {
  struct Case {
    const char* name;
    double lon, lat;
    bool land;
  };
  const Case cases[] = {
      {"Sahara", 10, 20, true},
      {"Siberia", 100, 60, true},
      {"Chukotka east of 180", -175, 67, true},
      {"Chukotka west of 180", 175, 67, true},
      {"Antarctica near the pole", 30, -89.5, true},
      {"Antarctica at 180, behind the Ross Ice Shelf", 180 - 1e-6, -86, true},
      {"Ross Ice Shelf (no land in the data)", 180 - 1e-6, -83, false},
      {"Alaska", -150, 65, true},
      {"Caspian Sea (a hole)", 50.5, 42, false},
      {"Mediterranean", 18, 35, false},
      {"Pacific on the antimeridian", 180 - 1e-6, 0, false},
      {"Bering Strait", -169, 65.8, false},
      {"Southern Ocean", 0, -60, false},
  };
  const QPainterPath& land = bitmaps::coastlines().land;
  for (const Case& c : cases) {
    EXPECT_EQ(land.contains(QPointF(c.lon, c.lat)), c.land)
        << c.name << " (" << c.lon << ", " << c.lat << "): want " << (c.land ? "land" : "sea");
  }
}

}  // namespace
