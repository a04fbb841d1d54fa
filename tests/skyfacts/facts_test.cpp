// umbrixwin-sky: the options (a place may start with a minus sign), the one-line errors and
// status 2, the JSON object's shape and nulls, the table's local times, and the program run as
// a user would.
#include "skyfacts/facts.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/instant.h"
#include "tests/places/unknown_zone.h"

namespace {

constexpr std::int64_t kNow = 1782043200;  // 2026-06-21T12:00:00Z

// Success when every part is found in text, each after the one before it.
::testing::AssertionResult inOrder(const std::string& text, std::span<const char* const> parts) {
  std::size_t at = 0;
  for (const char* part : parts) {
    const std::size_t found = text.find(part, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "[" << part << "] missing or out of order in\n" << text;
    at = found;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> listOf(const std::vector<const char*>& args) {
  return {args.begin(), args.end()};
}

std::string joined(const std::vector<const char*>& args) {
  std::string s;
  for (const char* a : args) s += std::string(s.empty() ? "" : " ") + a;
  return s;
}

TEST(Options, GoodArguments) {
  struct Case {
    std::vector<const char*> args;
    double lat, lon;
    std::int64_t when;
    bool json;
  } cases[] = {
      {{"52.52,13.405"}, 52.52, 13.405, kNow, false},
      {{"-33.92,18.42", "--json"}, -33.92, 18.42, kNow, true},
      {{"--json", "-33.92,-18.42"}, -33.92, -18.42, kNow, true},
      {{"-.5,3", "--at", "@0"}, -0.5, 3, 0, false},
      {{"0,0", "--at=2026-06-21T14:00:00+02:00"}, 0, 0, kNow, false},
      {{"--at", "2026-06-21T12:00:01Z", "90,-180"}, 90, -180, kNow + 1, false},
      {{"-90,180", "--at", "now"}, -90, 180, kNow, false},
      {{"+1, +2"}, 1, 2, kNow, false},
      {{"Tokyo", "--json"}, 35.6895, 139.69171, kNow, true},
  };
  for (const Case& c : cases) {
    const skyfacts::Parsed p = skyfacts::parseArguments(listOf(c.args), kNow);
    ASSERT_EQ(p.kind, skyfacts::Parsed::Run) << "case '" << joined(c.args) << "': " << p.error;
    EXPECT_EQ(p.request.place.lat, c.lat) << joined(c.args);
    EXPECT_EQ(p.request.place.lon, c.lon) << joined(c.args);
    EXPECT_EQ(p.request.when, c.when) << joined(c.args);
    EXPECT_EQ(p.request.json, c.json) << joined(c.args);
  }
}

// Bad input: one line on standard error, nothing on standard output, status 2.
TEST(Options, BadInputIsOneLineAndStatusTwo) {
  const std::vector<const char*> cases[] = {
      {"91,0"},
      {"-90.5,0"},
      {"0,181"},
      {"0,-180.01"},
      {"abc"},
      {"52.52"},
      {"52.52,"},
      {",13.4"},
      {"1,2,3"},
      {"nan,0"},
      {"0,0", "--at"},
      {"--at"},
      {"0,0", "--at", "tomorrow"},
      {"0,0", "--at", "@"},
      {"0,0", "--at", "@12x"},
      {"0,0", "--at="},
      {"0,0", "--at", "1969-12-31T23:59:59Z"},
      {"0,0", "--bogus"},
      {"0,0", "-x"},
      {"0,0", "--json", "--json"},
      {"0,0", "--at", "now", "--at=now"},
      {"--", "-1,2"},
      {},
      {"1,2", "-3,4"},
      {"Xqzzyville"},
      {"0,0", "--to", "Xqzzyville"},
      {"0,0", "--to"},
      {"--zone"},
      {"--zone", "1,2", "Tokyo"},
      {"--zone", "1,2", "--to", "3,4"},
      {"--zone", "1,2", "--json"},
      {"--zone", "95,0"},
      {"Ber\nlin\x1b]0;title\x07"},  // quoted twice: in our words and in the city lookup's
      {"0,0", "--at", "2026\r\x1b[2J"},
  };
  for (const auto& args : cases) {
    std::string out, err;
    const int status = skyfacts::run(listOf(args), kNow, QTimeZone::utc(), &out, &err);
    EXPECT_EQ(status, 2) << "case '" << joined(args) << "'";
    EXPECT_EQ(out, "") << "case '" << joined(args) << "'";
    EXPECT_EQ(err.rfind("umbrixwin-sky: ", 0), 0u) << "case '" << joined(args) << "': " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "case '" << joined(args) << "': " << err;
    EXPECT_EQ(err.find_first_of("\r\x1b\x07"), std::string::npos) << "case '" << joined(args) << "': " << err;
  }
}

// A long run of digits that is no number (a pasted text) is refused in one pass, as any other
// name not found; a number with more than one way to split its digits took minutes here.
TEST(Options, LongDigitRunIsANameNotFound) {
  const std::string digits(300'000, '1');
  for (const std::string& place : {digits + "x", digits + "." + digits + ", x"}) {
    std::string out, err;
    EXPECT_EQ(skyfacts::run(std::vector<std::string>{place}, kNow, QTimeZone::utc(), &out, &err), 2);
    EXPECT_EQ(err.rfind("umbrixwin-sky: place '" + digits, 0), 0u) << err.substr(0, 40);
    EXPECT_NE(err.find("': no city named"), std::string::npos) << err.substr(err.size() - 60);
  }
}

TEST(Options, HelpAndVersion) {
  for (const char* a : {"--help", "-h", "--version"}) {
    std::string out, err;
    EXPECT_EQ(skyfacts::run(listOf({a}), kNow, QTimeZone::utc(), &out, &err), 0) << a;
    EXPECT_EQ(err, "") << a;
    EXPECT_NE(out.find("umbrixwin-sky"), std::string::npos) << a;
  }
}

// The JSON object umbrixwin-sky prints for args.
QJsonObject runJson(const std::vector<const char*>& args) {
  std::string out, err;
  EXPECT_EQ(skyfacts::run(listOf(args), kNow, QTimeZone::utc(), &out, &err), 0)
      << joined(args) << ": " << err;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
  return doc.object();
}

TEST(Places, ZoneAndCityOfTheGivenPlace) {
  struct Case {
    std::vector<const char*> args;
    const char* zone;
    const char* abbreviation;
    int offset;
    const char* local;
    const char* city;  // "" when the place was coordinates
  } cases[] = {
      {{"Paris,FR", "--json"}, "Europe/Paris", "CEST", 7200, "2026-06-21T14:00:00+02:00", "Paris"},
      {{"-33.92,18.42", "--json"}, "Africa/Johannesburg", "SAST", 7200, "2026-06-21T14:00:00+02:00", ""},
      {{"0,-150", "--json"}, "Etc/GMT+10", "-10", -36000, "2026-06-21T02:00:00-10:00", ""},  // at sea
      {{"0,0", "--json"}, "Etc/GMT", "GMT", 0, "2026-06-21T12:00:00+00:00", ""},
  };
  for (const Case& c : cases) {
    const QJsonObject o = runJson(c.args);
    const QJsonObject zone = o["zone"].toObject();
    EXPECT_EQ(zone["name"].toString().toStdString(), c.zone) << joined(c.args);
    EXPECT_EQ(zone["abbreviation"].toString().toStdString(), c.abbreviation) << joined(c.args);
    EXPECT_EQ(zone["utc_offset_s"].toInt(), c.offset) << joined(c.args);
    EXPECT_EQ(zone["local_time"].toString().toStdString(), c.local) << joined(c.args);
    EXPECT_EQ(o.contains("city"), *c.city != 0) << joined(c.args);
    if (!*c.city) continue;
    const QJsonObject city = o["city"].toObject();
    EXPECT_EQ(city["name"].toString().toStdString(), c.city);
    EXPECT_EQ(city["country"].toString(), "FR");
    EXPECT_EQ(city["population"].toInteger(), 2138551);
    EXPECT_EQ(city["lat"].toDouble(), o["place"].toObject()["lat"].toDouble()) << "place is the city's";
    EXPECT_EQ(city["lon"].toDouble(), o["place"].toObject()["lon"].toDouble());
  }
}

// A land zone that the system's tz database lacks (an older tzdata than the zone map's) keeps
// its name and has no time: the nautical zone's, Etc/GMT at Madrid, is an hour or two off.
TEST(Places, ZoneTheSystemLacksHasNoTime) {
  ASSERT_FALSE(QTimeZone(testzones::kUnknownZone).isValid());
  QString error;
  const auto zones = testzones::mapWithAnUnknownZone(&error);
  ASSERT_TRUE(zones) << error.toStdString();
  const skyfacts::Facts f = skyfacts::factsFor({.place = {40.4165, -3.70256}, .when = kNow}, *zones);
  const std::string json = skyfacts::toJson(f);
  EXPECT_NE(
      json.find("\"zone\": {\"name\": \"Europe/Madriq\", \"abbreviation\": null, \"utc_offset_s\": null, "
                "\"local_time\": null}"),
      std::string::npos)
      << json;
  EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(json)).isObject()) << json;
  const std::string table = skyfacts::toTable(f, QTimeZone::utc());
  EXPECT_NE(table.find("\nZone               Europe/Madriq, not in the system's time-zone data\n"),
            std::string::npos)
      << table;
}

// Against GeographicLib's values kept in tests/places/paths.tsv (a random pair, one across the
// antimeridian, a near-antipodal one): kilometres to the millimetre, degrees to 10^-6.
TEST(Places, PathToAnotherPlace) {
  struct Case {
    std::vector<const char*> args;
    double km, bearing, longKm, longBearing;
  } cases[] = {
      {{"-4.2184433,-5.0594358", "--to", "-44.7711996,47.7200079", "--json"},
       6813.3284294,
       139.7366043331,
       33222.4025373,
       319.7366043331},
      {{"-8.6766439,171.1004353", "--to", "54.2443230,-179.6287344", "--json"},
       7026.8404913,
       6.0770385696,
       32981.7554998,
       186.0770385696},
      {{"--to", "30.4143565,12.9593444", "--json", "-30.1094312,-167.2471501"},
       19967.7903764,
       346.4905903636,
       20052.9259964,
       166.4905903636},
  };
  double worstKm = 0, worstDeg = 0;
  for (const Case& c : cases) {
    const QJsonObject path = runJson(c.args)["path"].toObject();
    const double km[] = {path["distance_km"].toDouble() - c.km, path["long_path_km"].toDouble() - c.longKm};
    const double deg[] = {path["bearing"].toDouble() - c.bearing,
                          path["long_path_bearing"].toDouble() - c.longBearing};
    for (const double e : km) worstKm = std::max(worstKm, std::abs(e));
    for (const double e : deg) worstDeg = std::max(worstDeg, std::abs(e));
  }
  std::printf("worst path error %.3g km, %.3g deg\n", worstKm, worstDeg);
  EXPECT_LE(worstKm, 1e-6);
  EXPECT_LE(worstDeg, 1e-6);
  EXPECT_FALSE(runJson({"0,0", "--json"}).contains("path"));
  // The table rounds the first pair's values to 0.1 km and 0.001 deg.
  std::string table, tableErr;
  ASSERT_EQ(skyfacts::run(listOf({"-4.2184433,-5.0594358", "--to", "-44.7711996,47.7200079"}), kNow,
                          QTimeZone::utc(), &table, &tableErr),
            0)
      << tableErr;
  EXPECT_TRUE(inOrder(table, std::array{"\nShort path         6813.3 km, bearing 139.737 deg\n",
                                        "Long path          33222.4 km, bearing 319.737 deg\n"}));
  // One point, also written two ways or at a pole: no distance and no bearing; the long path is
  // the meridian loop.
  for (const std::vector<const char*>& same : {std::vector<const char*>{"Berlin", "--to", "Berlin"},
                                               {"10,180", "--to", "10,-180"},
                                               {"90,0", "--to", "90,45"}}) {
    std::vector<const char*> args = same;
    args.push_back("--json");
    const QJsonObject path = runJson(args)["path"].toObject();
    EXPECT_EQ(path["distance_km"].toDouble(), 0.0) << same[0];
    EXPECT_TRUE(path["bearing"].isNull()) << same[0];
    EXPECT_GT(path["long_path_km"].toDouble(), 39900) << same[0];
    std::string out, err;
    ASSERT_EQ(skyfacts::run(listOf(same), kNow, QTimeZone::utc(), &out, &err), 0) << same[0];
    EXPECT_NE(out.find("Short path         0.0 km, bearing none\n"), std::string::npos) << out;
    // The WGS84 meridian is 40007.862917 km round.
    EXPECT_NE(out.find("\nLong path          40007.9 km, bearing "), std::string::npos) << out;
  }
}

TEST(Places, ZoneAlonePrintsTheNameOnly) {
  const struct {
    const char* place;
    const char* want;
  } cases[] = {
      {"52.52,13.405", "Europe/Berlin\n"}, {"-33.92,18.42", "Africa/Johannesburg\n"},
      {"0,-150", "Etc/GMT+10\n"},          {"0,172.5", "Etc/GMT-12\n"},
      {"Tokyo", "Asia/Tokyo\n"},
  };
  for (const auto& c : cases) {
    std::string out, err;
    EXPECT_EQ(skyfacts::run(listOf({"--zone", c.place}), kNow, QTimeZone::utc(), &out, &err), 0) << c.place;
    EXPECT_EQ(out, c.want) << c.place;
  }
}

QJsonObject jsonFor(double lat, double lon, std::int64_t when, std::string* raw = nullptr) {
  const std::string s =
      skyfacts::toJson(skyfacts::factsFor({.place = {lat, lon}, .when = when, .json = true}));
  if (raw) *raw = s;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(s), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << s;
  return doc.object();
}

// The object's keys in the documented order, and the quantities in the right frames: the
// sub-points' latitudes are the declinations, the Moon's altitude is topocentric.
TEST(Json, ShapeAndFrames) {
  std::string raw;
  const QJsonObject o = jsonFor(52.52, 13.405, kNow, &raw);
  const char* keys[] = {"\"time\"",
                        "\"place\"",
                        "\"lat\"",
                        "\"lon\"",
                        "\"sun\"",
                        "\"ra\"",
                        "\"dec\"",
                        "\"distance_au\"",
                        "\"subpoint\"",
                        "\"altitude\"",
                        "\"azimuth\"",
                        "\"moon\"",
                        "\"distance_km\"",
                        "\"illumination\"",
                        "\"elongation\"",
                        "\"phase\"",
                        "\"day\"",
                        "\"solar_noon\"",
                        "\"sunrise\"",
                        "\"sunset\"",
                        "\"civil_dawn\"",
                        "\"civil_dusk\"",
                        "\"nautical_dawn\"",
                        "\"nautical_dusk\"",
                        "\"astronomical_dawn\"",
                        "\"astronomical_dusk\"",
                        "\"day_length_s\"",
                        "\"polar\""};
  ASSERT_TRUE(inOrder(raw, keys));
  EXPECT_EQ(o["time"].toString(), "2026-06-21T12:00:00Z");
  EXPECT_EQ(raw.find("{\"lat\": 52.52, \"lon\": 13.405}"), raw.find("\"place\"") + 9) << raw;
  const QJsonObject sun = o["sun"].toObject(), moon = o["moon"].toObject(), day = o["day"].toObject();
  EXPECT_NEAR(sun["subpoint"].toObject()["lat"].toDouble(), sun["dec"].toDouble(), 1e-6);
  EXPECT_NEAR(moon["subpoint"].toObject()["lat"].toDouble(), moon["dec"].toDouble(), 1e-6);
  const sky::Horizontal topo = sky::moonHorizontal(static_cast<double>(kNow), {52.52, 13.405});
  EXPECT_NEAR(moon["altitude"].toDouble(), topo.altitude, 1e-5);
  EXPECT_EQ(moon["phase"].toString(), "first quarter");
  // Distances to the millimetre, not rounded for display, as the ephemeris gives them.
  const sky::MoonPlace moonNow = sky::moonPlace(static_cast<double>(kNow));
  EXPECT_NEAR(moon["distance_km"].toDouble(), moonNow.distanceKm, 1e-6);
  EXPECT_NEAR(sun["distance_au"].toDouble(), sky::sunPlace(static_cast<double>(kNow)).distanceAu, 1e-14);
  // Berlin at midsummer: no astronomical night, every other event present.
  EXPECT_TRUE(day["astronomical_dawn"].isNull());
  EXPECT_TRUE(day["astronomical_dusk"].isNull());
  EXPECT_TRUE(day["polar"].isNull());
  EXPECT_EQ(day["sunrise"].toString(), "2026-06-21T02:43:06Z");
  EXPECT_EQ(day["sunset"].toString(), "2026-06-21T19:33:16Z");
  const auto secs = [&](const char* key) {
    return QDateTime::fromString(day[key].toString(), Qt::ISODate).toSecsSinceEpoch();
  };
  EXPECT_NEAR(day["day_length_s"].toDouble(), static_cast<double>(secs("sunset") - secs("sunrise")), 1.0);
}

TEST(Json, PolarDayAndNight) {
  struct Case {
    const char* name;
    double lat, lon;
    std::int64_t when;
    const char* polar;  // nullptr: null
    double dayLength;   // -1: not checked
  } cases[] = {
      {"Longyearbyen at midsummer", 78.22, 15.65, kNow, "day", 86400},
      {"Longyearbyen at midwinter", 78.22, 15.65, 1797854400, "night", 0},  // 2026-12-21T12:00:00Z
      {"McMurdo at midsummer", -77.85, 166.67, 1797854400, "day", 86400},
      {"Cape Town at midwinter", -33.92, 18.42, kNow, nullptr, -1},
  };
  for (const Case& c : cases) {
    const QJsonObject day = jsonFor(c.lat, c.lon, c.when)["day"].toObject();
    if (c.polar) {
      EXPECT_EQ(day["polar"].toString(), c.polar) << c.name;
      EXPECT_TRUE(day["sunrise"].isNull() && day["sunset"].isNull()) << c.name;
      EXPECT_EQ(day["day_length_s"].toDouble(), c.dayLength) << c.name;
    } else {
      EXPECT_TRUE(day["polar"].isNull()) << c.name;
      EXPECT_TRUE(day["sunrise"].isString() && day["astronomical_dusk"].isString()) << c.name;
    }
  }
}

// The day around the first and the last instant that can be asked about spills into 1969 and
// into the year 10000: every instant is still written out.
TEST(Json, InstantsAtTheEndsOfTheRange) {
  const QRegularExpression iso(QStringLiteral("^-?\\d{4,}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
  for (const std::int64_t when : {cli::kEarliest, cli::kLatest}) {
    for (const double lon : {-170.0, 170.0}) {
      const QJsonObject day = jsonFor(0, lon, when)["day"].toObject();
      for (const QString& key : day.keys()) {
        if (key == u"day_length_s" || key == u"polar") continue;
        EXPECT_TRUE(iso.match(day[key].toString()).hasMatch())
            << key.toStdString() << " at " << when << ", lon " << lon << ": '"
            << day[key].toString().toStdString() << "'";
      }
    }
  }
}

// The table shows the caller's clock time with its zone; the JSON stays in UTC.
TEST(Table, LocalTimeInTheGivenZone) {
  const skyfacts::Facts f = skyfacts::factsFor({.place = {52.52, 13.405}, .when = kNow});
  const std::string berlin = skyfacts::toTable(f, QTimeZone("Europe/Berlin"));
  EXPECT_NE(berlin.find("Sunrise            2026-06-21 04:43:06 CEST"), std::string::npos) << berlin;
  EXPECT_NE(berlin.find("Astronomical dawn  none"), std::string::npos) << berlin;
  const std::string utc = skyfacts::toTable(f, QTimeZone::utc());
  EXPECT_NE(utc.find("Sunrise            2026-06-21 02:43:06 UTC"), std::string::npos) << utc;
  // A city is named with its country beside its coordinates.
  const skyfacts::Parsed p = skyfacts::parseArguments(listOf({"Tokyo"}), kNow);
  ASSERT_EQ(p.kind, skyfacts::Parsed::Run) << p.error;
  const std::string tokyo = skyfacts::toTable(skyfacts::factsFor(p.request), QTimeZone("Asia/Tokyo"));
  EXPECT_EQ(tokyo.rfind("Place              Tokyo JP (35.6895, 139.69171)\n", 0), 0u) << tokyo;
}

// Every row of the day, in order, and the day length in whole hours and minutes of the
// rounded seconds: 16 h 50 min from Berlin's 02:43:06 sunrise to its 19:33:16 sunset.
TEST(Table, DayRowsInOrderAndTheDayLength) {
  skyfacts::Facts f = skyfacts::factsFor({.place = {52.52, 13.405}, .when = kNow});
  const std::string table = skyfacts::toTable(f, QTimeZone::utc());
  const char* rows[] = {"Solar noon         2026-06-21 11:08:11 UTC\n",
                        "Astronomical dawn  none\n",
                        "Nautical dawn      ",
                        "Civil dawn         ",
                        "Sunrise            2026-06-21 02:43:06 UTC\n",
                        "Sunset             2026-06-21 19:33:16 UTC\n",
                        "Civil dusk         ",
                        "Nautical dusk      ",
                        "Astronomical dusk  none\n",
                        "Day length         16 h 50 min\n",
                        "Zone               Europe/Berlin, "};
  ASSERT_TRUE(inOrder(table, rows));
  const struct {
    std::optional<double> seconds;
    sky::Polar polar;
    const char* want;
  } cases[] = {
      {3599.4, sky::Polar::None, "Day length         0 h 59 min\n"},
      {3599.6, sky::Polar::None, "Day length         1 h 00 min\n"},
      {59.6, sky::Polar::None, "Day length         0 h 01 min\n"},
      {86400.0, sky::Polar::Day, "Day length         24 h 00 min (polar day)\n"},
      {0.0, sky::Polar::Night, "Day length         0 h 00 min (polar night)\n"},
      {std::nullopt, sky::Polar::None, "Day length         unknown\n"},
  };
  for (const auto& c : cases) {
    f.day.dayLength = c.seconds;
    f.day.polar = c.polar;
    const std::string t = skyfacts::toTable(f, QTimeZone::utc());
    EXPECT_NE(t.find(c.want), std::string::npos) << "want " << c.want << "in\n" << t;
  }
}

// Angles are rounded to the table's 3 decimals before they are kept in range: an azimuth a
// hair under 360 reads 0.000, not "360.000", and a longitude a hair over -180 reads 180.000.
TEST(Table, AnglesStayInRangeAfterRounding) {
  skyfacts::Facts f = skyfacts::factsFor({.place = {52.52, 13.405}, .when = kNow});
  f.sunHorizon.azimuth = 359.9996;
  f.moon.ra = 359.9999;
  f.sunSubpoint.lon = -179.9996;
  f.phase.elongation = 359.9995;
  const std::string table = skyfacts::toTable(f, QTimeZone::utc());
  EXPECT_EQ(table.find("360.000"), std::string::npos) << table;
  EXPECT_EQ(table.find("-180.000"), std::string::npos) << table;
  EXPECT_NE(table.find(" deg, azimuth 0.000 deg\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Moon RA, Dec       0.000 deg, "), std::string::npos) << table;
  EXPECT_NE(table.find(", 180.000\nMoon altitude"), std::string::npos) << table;
  EXPECT_NE(table.find("elongation 0.000 deg\n"), std::string::npos) << table;
}

// Negative values keep their sign in the table and the JSON (night altitudes, southern
// declinations, western sub-points); only one that rounds to zero is written without it.
TEST(Table, NegativesKeepTheirSignAndTinyOnesReadZero) {
  skyfacts::Facts f = skyfacts::factsFor({.place = {52.52, 13.405}, .when = kNow});
  f.sunHorizon.altitude = -12.3456;
  f.sun.dec = -23.4;
  f.sunSubpoint = {-23.4, -100.25};
  f.moonHorizon.altitude = -0.0004;
  f.moonSubpoint = {-5.5, -0.0001};
  f.sunHorizon.azimuth = 12.5;
  const std::string table = skyfacts::toTable(f, QTimeZone::utc());
  EXPECT_NE(table.find("Sun altitude       -12.346 deg, "), std::string::npos) << table;
  EXPECT_NE(table.find(" deg, -23.400 deg, "), std::string::npos) << table;
  EXPECT_NE(table.find("Sun overhead at    -23.400, -100.250\n"), std::string::npos) << table;
  EXPECT_NE(table.find("Moon altitude      0.000 deg, "), std::string::npos) << table;
  EXPECT_NE(table.find("Moon overhead at   -5.500, 0.000\n"), std::string::npos) << table;
  const std::string json = skyfacts::toJson(f);
  EXPECT_NE(json.find("\"dec\": -23.400000, "), std::string::npos) << json;
  EXPECT_NE(json.find("\"subpoint\": {\"lat\": -23.400000, \"lon\": -100.250000}, \"altitude\": -12.345600, "
                      "\"azimuth\": 12.500000}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"subpoint\": {\"lat\": -5.500000, \"lon\": -0.000100}, \"altitude\": -0.000400, "),
            std::string::npos)
      << json;
}

// The installed program, with a place that starts with a minus sign and with bad input.
TEST(Program, RunsAsAUserWould) {
  struct Case {
    QStringList args;
    int status;
    bool json;  // standard output is one JSON object; else it is empty and stderr one line
  } cases[] = {
      {{"-33.92,18.42", "--at", "@1782043200", "--json"}, 0, true},
      {{"91,0"}, 2, false},
      {{"0,0", "--at"}, 2, false},
  };
  for (const Case& c : cases) {
    QProcess p;
    p.start(QStringLiteral(UMBRIXWIN_SKY), c.args);
    ASSERT_TRUE(p.waitForFinished(30000)) << c.args.join(' ').toStdString();
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), c.status) << c.args.join(' ').toStdString();
    if (c.json) {
      EXPECT_TRUE(QJsonDocument::fromJson(out).isObject()) << out.toStdString();
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
      EXPECT_TRUE(out.isEmpty()) << out.toStdString();
      EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
  }
}

// The table's clock times are TZ as the C library reads it, as `date` shows them: a TZ that
// Qt's zone database does not know (an unknown name, taken as UTC under that abbreviation, or
// a path to a zone file) still gives every clock time; one that Qt reads otherwise (a POSIX
// offset, which counts hours west; Qt's UTC+05:00 is east) gives the C library's; and in the
// hour repeated by a change between two standard offsets (Saratov, 2014-10-26 01:00 +04 then
// 01:00 +03) each instant has its own abbreviation.
TEST(Program, TableInTheCLibrarysZone) {
  const struct {
    const char* tz;
    const char* at;
    const char* time;  // the Time row
  } cases[] = {
      {"Nowhere/Atall", "@1782043200", "2026-06-21 12:00:00 Nowhere  (2026-06-21T12:00:00Z)"},
      {"/usr/share/zoneinfo/Europe/Berlin", "@1782043200",
       "2026-06-21 14:00:00 CEST  (2026-06-21T12:00:00Z)"},
      {"UTC+05:00", "@1782043200", "2026-06-21 07:00:00 UTC  (2026-06-21T12:00:00Z)"},
      {"Europe/Berlin", "@1782043200", "2026-06-21 14:00:00 CEST  (2026-06-21T12:00:00Z)"},
      // Past 2038-01-19T03:14:07Z, where a 32-bit time_t would give 1904 (Debian 12 i386).
      {"Europe/Berlin", "@2223892800", "2040-06-21 14:00:00 CEST  (2040-06-21T12:00:00Z)"},
      {"/usr/share/zoneinfo/Europe/Saratov", "@1414270800",
       "2014-10-26 01:00:00 +04  (2014-10-25T21:00:00Z)"},
      {"/usr/share/zoneinfo/Europe/Saratov", "@1414274400",
       "2014-10-26 01:00:00 +03  (2014-10-25T22:00:00Z)"},
  };
  for (const auto& c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(c.tz));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(UMBRIXWIN_SKY), {"52.52,13.405", "--at", c.at});
    ASSERT_TRUE(p.waitForFinished(30000)) << c.tz;
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << c.tz;
    EXPECT_NE(out.find(std::string("Time               ") + c.time + "\n"), std::string::npos)
        << c.tz << " " << c.at << "\n"
        << out;
    // Every event of the day has its clock time: none is left blank.
    EXPECT_EQ(out.find("Sunrise            \n"), std::string::npos) << c.tz << "\n" << out;
    EXPECT_NE(out.find("Sunrise            20"), std::string::npos) << c.tz << "\n" << out;
  }
}

}  // namespace
