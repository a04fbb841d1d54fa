#include "places/zones.h"

#include <gtest/gtest.h>

#include <QResource>
#include <QTimeZone>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>

#include "reference.h"

using places::ZoneMap;

namespace {

// Whether the zone is one of a comma-separated list (several where disputed areas overlap).
bool listed(const std::string& zones, std::string_view zone) {
  std::stringstream list(zones);
  std::string z;
  while (std::getline(list, z, ','))
    if (z == zone) return true;
  return false;
}

// Share of the reference rows whose zone the shipped map gives; prints the first misses.
double agreement(const char* file, size_t latColumn) {
  const auto rows = readReference(file);
  EXPECT_FALSE(rows.empty()) << file;
  size_t same = 0;
  int printed = 0;
  for (const auto& r : rows) {
    const double lat = std::stod(r[latColumn]), lon = std::stod(r[latColumn + 1]);
    const std::string_view got = ZoneMap::shipped().zoneAt(lat, lon);
    if (listed(r[latColumn + 2], got)) {
      same++;
    } else if (printed++ < 10) {
      std::cout << file << ": " << lat << "," << lon << " want " << r[latColumn + 2] << " got " << got
                << "\n";
    }
  }
  std::cout << file << ": " << same << " of " << rows.size() << " agree\n";
  return rows.empty() ? 0 : double(same) / double(rows.size());
}

}  // namespace

// Random points inside the full-resolution boundaries, and the 300 most populous cities,
// with their zones as the boundary data gives them (tools/places/generate.mjs).
TEST(ZoneMap, AgreesWithTheFullBoundaries) {
  EXPECT_GE(agreement("zone_points.tsv", 0), 0.99);
  EXPECT_EQ(agreement("zone_cities.tsv", 2), 1.0);
}

TEST(ZoneMap, NauticalZoneAtSea) {
  struct Case {
    const char* name;
    double lat, lon;
    const char* want;
  } cases[] = {
      {"Gulf of Guinea, Greenwich", 0, 0, "Etc/GMT"},
      {"mid-Atlantic, 2 h west", 30, -30, "Etc/GMT+2"},
      {"south Pacific, 10 h west", -30, -150, "Etc/GMT+10"},
      {"Indian Ocean, 5 h east", -30, 75, "Etc/GMT-5"},
      {"just under a half hour east", -40, 7.4, "Etc/GMT"},
      {"just over a half hour east", -40, 7.6, "Etc/GMT-1"},
      {"just over a half hour west", -40, -7.6, "Etc/GMT+1"},
      {"antimeridian from the east", -40, 179.9, "Etc/GMT-12"},
      {"antimeridian from the west", -40, -179.9, "Etc/GMT+12"},
      {"longitude past 180 wraps", -40, 190, "Etc/GMT+11"},
      {"Southern Ocean", -60, -100, "Etc/GMT+7"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZoneMap::shipped().zoneAt(c.lat, c.lon), c.want) << c.name;
    EXPECT_FALSE(ZoneMap::shipped().landZoneAt(c.lat, c.lon)) << c.name;
  }
  EXPECT_EQ(places::nauticalZone(-180), "Etc/GMT+12");
  EXPECT_EQ(places::nauticalZone(180), "Etc/GMT-12");
}

TEST(ZoneMap, EdgesOfTheWorldAndBadInput) {
  const ZoneMap& map = ZoneMap::shipped();
  // Poles, the antimeridian and the cell grid's last row and column stay inside the tree.
  EXPECT_EQ(map.zoneAt(90, 0), map.zoneAt(89.9999, 0));
  EXPECT_EQ(map.zoneAt(-90, 180), map.zoneAt(-90, -180));
  EXPECT_EQ(map.zoneAt(95, 0), map.zoneAt(90, 0));
  // Tokyo at a longitude one turn off.
  EXPECT_EQ(map.zoneAt(35.6895, 139.69171 - 360), "Asia/Tokyo");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(map.zoneAt(nan, 0).empty());
  EXPECT_TRUE(map.zoneAt(0, std::numeric_limits<double>::infinity()).empty());
  EXPECT_FALSE(map.landZoneAt(nan, 13.4));
}

// Every name in the file is a zone of the system's tz database, so its local time can be had.
TEST(ZoneMap, EveryZoneIsKnownToTheSystem) {
  ASSERT_GT(ZoneMap::shipped().names().size(), 300u);
  for (std::string_view name : ZoneMap::shipped().names())
    EXPECT_TRUE(QTimeZone(QByteArray(name.data(), qsizetype(name.size()))).isValid()) << name;
}

// A damaged file is refused with a reason, never read past its end.
TEST(ZoneMap, RefusesDamagedFiles) {
  QResource resource(QStringLiteral(":/places/zones.bin"));
  const QByteArray good(reinterpret_cast<const char*>(resource.data()),
                        static_cast<qsizetype>(resource.size()));
  QString error;
  ASSERT_TRUE(ZoneMap::fromBytes(good, &error)) << error.toStdString();
  // The tree bits start at the first multiple of 8 after the header and the name block.
  uint32_t nameBytes = 0;
  std::memcpy(&nameBytes, good.constData() + 20, 4);
  const auto treeAt = static_cast<qsizetype>((24 + nameBytes + 7) / 8 * 8);
  struct Case {
    const char* name;
    std::function<void(QByteArray&)> damage;
  } cases[] = {
      {"empty", [](QByteArray& b) { b.clear(); }},
      {"wrong magic", [](QByteArray& b) { b[3] = '2'; }},
      {"truncated by a word", [](QByteArray& b) { b.chop(8); }},
      {"one byte more", [](QByteArray& b) { b.append('\0'); }},
      {"leaf count off", [](QByteArray& b) { b[12] = char(b[12] + 1); }},
      {"values too narrow", [](QByteArray& b) { b[5] = 4; }},
      {"depth zero", [](QByteArray& b) { b[4] = 0; }},
      {"a tree bit flipped", [treeAt](QByteArray& b) { b[treeAt] = char(b[treeAt] ^ 0x10); }},
  };
  for (const auto& c : cases) {
    QByteArray bad = good;
    c.damage(bad);
    error.clear();
    EXPECT_FALSE(ZoneMap::fromBytes(bad, &error)) << c.name;
    EXPECT_TRUE(error.startsWith(QStringLiteral("not a zones file")))
        << c.name << ": " << error.toStdString();
  }
}
