// The sky against an independent ephemeris kept as data: reference.csv, made by
// tools/skyref/generate.mjs with Astronomy Engine at instants from 1975 to 2099 and places up to
// 89 degrees from the equator. Each check states its tolerance and prints its worst error.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sky/sky.h"

namespace {

struct Row {
  std::string name;
  std::string polar;  // "day", "night" or empty
  std::map<std::string, std::optional<double>> v;

  double operator[](const std::string& column) const {
    const auto it = v.find(column);
    if (it == v.end() || !it->second) throw std::runtime_error("no value for " + column + " in " + name);
    return *it->second;
  }
  std::optional<double> maybe(const std::string& column) const { return v.at(column); }
};

std::vector<Row> readReference() {
  std::ifstream in(SKY_REFERENCE);
  std::vector<Row> rows;
  std::vector<std::string> columns;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    if (line.back() == ',') fields.emplace_back();
    if (columns.empty()) {
      columns = fields;
      continue;
    }
    Row r;
    for (std::size_t i = 0; i < columns.size() && i < fields.size(); ++i) {
      if (columns[i] == "name") {
        r.name = fields[i];
      } else if (columns[i] == "polar") {
        r.polar = fields[i];
      } else {
        r.v[columns[i]] = fields[i].empty() ? std::nullopt : std::optional<double>(std::stod(fields[i]));
      }
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

const std::vector<Row>& reference() {
  static const std::vector<Row> rows = readReference();
  return rows;
}

sky::Geo placeOf(const Row& r) {
  return {r["lat"], r["lon"]};
}

// Difference of two angles, degrees, in (-180, 180].
double angleDiff(double a, double b) {
  double d = std::fmod(a - b, 360.0);
  if (d > 180.0) d -= 360.0;
  if (d <= -180.0) d += 360.0;
  return d;
}

// The worst of one quantity over the table.
struct Worst {
  double error = 0;
  std::string where;
  void take(double e, const Row& r) {
    if (e > error) {
      error = e;
      where = r.name;
    }
  }
};

// One quantity: what the library gives for a row, and its error against the reference.
struct Quantity {
  const char* name;
  double tolerance;
  const char* unit;
  std::function<double(const Row&)> error;  // >= 0
};

void checkAll(const std::vector<Quantity>& quantities) {
  for (const Quantity& q : quantities) {
    Worst worst;
    int failures = 0;
    for (const Row& r : reference()) {
      const double e = q.error(r);
      worst.take(e, r);
      if (!(e <= q.tolerance) && ++failures <= 5) {
        ADD_FAILURE() << q.name << ", case " << r.name << ": error " << e << " " << q.unit << " > tolerance "
                      << q.tolerance;
      }
    }
    std::printf("%-28s tolerance %-8g worst %.3g %s (%s)\n", q.name, q.tolerance, worst.error, q.unit,
                worst.where.c_str());
  }
}

TEST(Reference, CoversTheRangeAndThePoles) {
  double earliest = 1e30, latest = -1e30, highest = 0;
  for (const Row& r : reference()) {
    earliest = std::min(earliest, r["t"]);
    latest = std::max(latest, r["t"]);
    highest = std::max(highest, std::abs(r["lat"]));
  }
  EXPECT_GE(reference().size(), 300u);
  EXPECT_LT(earliest, 220000000.0);  // 1976
  EXPECT_GT(latest, 3900000000.0);   // 2093
  EXPECT_GE(highest, 89.0);
}

TEST(Accuracy, Sun) {
  checkAll({
      {"sun right ascension", 0.001, "deg",
       [](const Row& r) { return std::abs(angleDiff(sky::sunPlace(r["t"]).ra, r["sun_ra"])); }},
      {"sun declination", 0.001, "deg",
       [](const Row& r) { return std::abs(sky::sunPlace(r["t"]).dec - r["sun_dec"]); }},
      {"sun distance", 1e-5, "au",
       [](const Row& r) { return std::abs(sky::sunPlace(r["t"]).distanceAu - r["sun_distance_au"]); }},
      {"sub-solar latitude", 0.005, "deg",
       [](const Row& r) { return std::abs(sky::subSolarPoint(r["t"]).lat - r["sun_sub_lat"]); }},
      {"sub-solar longitude", 0.005, "deg",
       [](const Row& r) { return std::abs(angleDiff(sky::subSolarPoint(r["t"]).lon, r["sun_sub_lon"])); }},
      {"sun altitude", 0.01, "deg",
       [](const Row& r) { return std::abs(sky::sunHorizontal(r["t"], placeOf(r)).altitude - r["sun_alt"]); }},
      {"sun azimuth on the sky", 0.01, "deg",
       [](const Row& r) {
         return std::abs(angleDiff(sky::sunHorizontal(r["t"], placeOf(r)).azimuth, r["sun_az"])) *
                std::cos(r["sun_alt"] * ERFA_DD2R);
       }},
      {"apparent sidereal time", 0.0003, "deg",
       [](const Row& r) { return std::abs(angleDiff(sky::siderealTime(r["t"]), r["gast"])); }},
  });
}

TEST(Accuracy, Moon) {
  checkAll({
      {"moon right ascension", 0.006, "deg",
       [](const Row& r) { return std::abs(angleDiff(sky::moonPlace(r["t"]).ra, r["moon_ra"])); }},
      {"moon declination", 0.006, "deg",
       [](const Row& r) { return std::abs(sky::moonPlace(r["t"]).dec - r["moon_dec"]); }},
      {"moon distance", 50, "km",
       [](const Row& r) { return std::abs(sky::moonPlace(r["t"]).distanceKm - r["moon_distance_km"]); }},
      {"sub-lunar latitude", 0.006, "deg",
       [](const Row& r) { return std::abs(sky::subLunarPoint(r["t"]).lat - r["moon_sub_lat"]); }},
      {"sub-lunar longitude", 0.006, "deg",
       [](const Row& r) { return std::abs(angleDiff(sky::subLunarPoint(r["t"]).lon, r["moon_sub_lon"])); }},
      {"moon topocentric altitude", 0.02, "deg",
       [](const Row& r) {
         return std::abs(sky::moonHorizontal(r["t"], placeOf(r)).altitude - r["moon_alt"]);
       }},
      {"moon azimuth on the sky", 0.02, "deg",
       [](const Row& r) {
         return std::abs(angleDiff(sky::moonHorizontal(r["t"], placeOf(r)).azimuth, r["moon_az"])) *
                std::cos(r["moon_alt"] * ERFA_DD2R);
       }},
      {"moon illumination", 0.002, "",
       [](const Row& r) { return std::abs(sky::moonPhase(r["t"]).illumination - r["moon_illumination"]); }},
      {"moon elongation", 0.02, "deg",
       [](const Row& r) {
         return std::abs(angleDiff(sky::moonPhase(r["t"]).elongation, r["moon_elongation"]));
       }},
  });
}

// The topocentric Moon differs from the geocentric by up to a degree (parallax): the
// reference's topocentric altitude must not be met by the geocentric place.
TEST(Accuracy, MoonHorizonIsTopocentric) {
  int far = 0;
  for (const Row& r : reference()) {
    const sky::MoonPlace topo = sky::moonTopocentric(r["t"], placeOf(r));
    const sky::MoonPlace geo = sky::moonPlace(r["t"]);
    if (std::abs(topo.dec - geo.dec) > 0.1 || std::abs(angleDiff(topo.ra, geo.ra)) > 0.1) ++far;
  }
  EXPECT_GT(far, static_cast<int>(reference().size()) / 2);
}

// Faults the tables above would catch: each variant, run through the same comparison, must
// miss the tolerance somewhere in the reference.
TEST(Accuracy, FaultsAreOutsideTheTolerances) {
  constexpr double kTtMinusUtc = 69.184;  // s, TAI - UTC = 37 s plus 32.184 s
  struct Fault {
    const char* name;
    double tolerance;
    std::function<double(const Row&)> error;
  } faults[] = {
      // Mean instead of true equinox: the right ascension moves by the equation of the equinoxes.
      {"sun RA of the mean equinox", 0.001,
       [](const Row& r) {
         const double ee = eraEe06a(2440587.5 + r["t"] / 86400.0, 0.0) * ERFA_DR2D;
         return std::abs(angleDiff(sky::sunPlace(r["t"]).ra - ee, r["sun_ra"]));
       }},
      // UTC taken as TT: the Moon computed 69 s too early.
      {"moon with UTC as TT", 0.006,
       [&](const Row& r) {
         return std::abs(angleDiff(sky::moonPlace(r["t"] - kTtMinusUtc).ra, r["moon_ra"]));
       }},
      // TT taken as UT1 for the Earth's rotation.
      {"sub-solar point with TT as UT1", 0.005,
       [&](const Row& r) {
         return std::abs(angleDiff(sky::subSolarPoint(r["t"]).lon -
                                       (sky::siderealTime(r["t"] + kTtMinusUtc) - sky::siderealTime(r["t"])),
                                   r["sun_sub_lon"]));
       }},
      // Longitude west-positive.
      {"sun altitude with the longitude's sign flipped", 0.01,
       [](const Row& r) {
         return std::abs(sky::sunHorizontal(r["t"], {r["lat"], -r["lon"]}).altitude - r["sun_alt"]);
       }},
      // Azimuth from north through west.
      {"moon azimuth measured westward", 0.02,
       [](const Row& r) {
         return std::abs(angleDiff(360.0 - sky::moonHorizontal(r["t"], placeOf(r)).azimuth, r["moon_az"])) *
                std::cos(r["moon_alt"] * ERFA_DD2R);
       }},
  };
  for (const Fault& f : faults) {
    double worst = 0;
    for (const Row& r : reference()) worst = std::max(worst, f.error(r));
    std::printf("%-48s worst %.3g, tolerance %g\n", f.name, worst, f.tolerance);
    EXPECT_GT(worst, f.tolerance) << "case " << f.name << ": the reference would not catch it";
  }
}

// A day event compared only where a small difference in the ephemeris cannot flip it: the
// altitude at the window's ends and turning points stays more than this from the bound.
constexpr double kMargin = 0.05;          // deg
constexpr double kRate = 0.02;            // deg/min, below which a crossing's time is not compared
constexpr double kEventTolerance = 20.0;  // s

TEST(Accuracy, DayEvents) {
  struct Event {
    const char* column;
    const char* bound;
    std::optional<double> sky::DayEvents::*member;
  } events[] = {
      {"sunrise", "horizon", &sky::DayEvents::sunrise},
      {"sunset", "horizon", &sky::DayEvents::sunset},
      {"civil_dawn", "civil", &sky::DayEvents::civilDawn},
      {"civil_dusk", "civil", &sky::DayEvents::civilDusk},
      {"nautical_dawn", "nautical", &sky::DayEvents::nauticalDawn},
      {"nautical_dusk", "nautical", &sky::DayEvents::nauticalDusk},
      {"astronomical_dawn", "astronomical", &sky::DayEvents::astronomicalDawn},
      {"astronomical_dusk", "astronomical", &sky::DayEvents::astronomicalDusk},
  };
  Worst noon, times;
  int presenceChecked = 0, timesChecked = 0, polarChecked = 0, absentChecked = 0;
  for (const Row& r : reference()) {
    // An instant as near to the next transit as to the previous one has two nearest noons.
    if (r["noon_ambiguity"] < 60.0) continue;
    const sky::DayEvents d = sky::dayEvents(r["t"], placeOf(r));
    const double noonError = std::abs(d.solarNoon - r["noon"]);
    noon.take(noonError, r);
    EXPECT_LE(noonError, kEventTolerance)
        << "solar noon, case " << r.name << ": want " << r["noon"] << ", got " << d.solarNoon;
    for (const Event& e : events) {
      if (r[std::string(e.bound) + "_margin"] <= kMargin) continue;
      const std::optional<double> want = r.maybe(e.column);
      const std::optional<double> got = d.*e.member;
      ++presenceChecked;
      if (!want) ++absentChecked;
      ASSERT_EQ(want.has_value(), got.has_value())
          << e.column << ", case " << r.name << ": want " << (want ? std::to_string(*want) : "null")
          << ", got " << (got ? std::to_string(*got) : "null");
      if (want && r[std::string(e.column) + "_rate"] > kRate) {
        ++timesChecked;
        const double err = std::abs(*got - *want);
        times.take(err, r);
        EXPECT_LE(err, kEventTolerance)
            << e.column << ", case " << r.name << ": want " << *want << ", got " << *got;
      }
    }
    if (r["horizon_margin"] > kMargin) {
      ++polarChecked;
      const char* got = d.polar == sky::Polar::Day ? "day" : d.polar == sky::Polar::Night ? "night" : "";
      EXPECT_EQ(r.polar, got) << "polar, case " << r.name;
      if (d.polar == sky::Polar::Day) {
        EXPECT_EQ(d.dayLength, 86400.0) << r.name;
      } else if (d.polar == sky::Polar::Night) {
        EXPECT_EQ(d.dayLength, 0.0) << r.name;
      }
    }
  }
  std::printf("%-28s tolerance %-8g worst %.3g s (%s)\n", "solar noon", kEventTolerance, noon.error,
              noon.where.c_str());
  std::printf("%-28s tolerance %-8g worst %.3g s (%s), %d times, %d presences (%d absent), %d polar flags\n",
              "event times", kEventTolerance, times.error, times.where.c_str(), timesChecked, presenceChecked,
              absentChecked, polarChecked);
}

// The events the reference leaves out by kMargin, at the ends of the window: at 54.562 N on the
// 2026 June solstice the Sun's lowest, at the lower transits that end solar noon +- 12 h, is
// 0.003 deg below the nautical bound. The nautical dawn then comes within the window's first
// 5-minute step and the dusk within its last, and the altitude must cross the bound there.
TEST(Accuracy, DayEventsInTheFirstAndLastStepsOfTheWindow) {
  const sky::Geo place{54.562, 0.0};
  const sky::DayEvents d = sky::dayEvents(1782043200.0, place);  // 2026-06-21T12:00:00Z
  ASSERT_TRUE(d.nauticalDawn) << "nautical dawn missing";
  ASSERT_TRUE(d.nauticalDusk) << "nautical dusk missing";
  EXPECT_LT(*d.nauticalDawn - (d.solarNoon - 43200.0), 300.0) << "the case no longer tests the first step";
  EXPECT_LT(d.solarNoon + 43200.0 - *d.nauticalDusk, 300.0) << "the case no longer tests the last step";
  const auto altitude = [&](double t) { return sky::sunHorizontal(t, place).altitude; };
  EXPECT_LT(altitude(*d.nauticalDawn - 1.0), sky::kNautical);
  EXPECT_GE(altitude(*d.nauticalDawn + 1.0), sky::kNautical);
  EXPECT_GE(altitude(*d.nauticalDusk - 1.0), sky::kNautical);
  EXPECT_LT(altitude(*d.nauticalDusk + 1.0), sky::kNautical);
}

}  // namespace
