// umbrixwin-sky: the Sun, the Moon and the day's events for a place and an instant, as a
// short table or as one JSON object.
#pragma once

#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "places/cities.h"
#include "places/localtime.h"
#include "places/paths.h"
#include "places/zones.h"
#include "sky/sky.h"

namespace skyfacts {

inline constexpr const char* kProgram = "umbrixwin-sky";

struct Request {
  sky::Geo place = {};                         // degrees, lat [-90, 90], lon [-180, 180]
  QString city = {};                           // the city's name when the place was given as one; else empty
  std::optional<places::City> namedCity = {};  // that city's row
  std::optional<sky::Geo> to = {};             // --to: the far end of the path, degrees
  bool zoneOnly = false;                       // --zone: print the zone's name and nothing else
  std::int64_t when = 0;                       // seconds since 1970, within [cli::kEarliest, cli::kLatest]
  bool json = false;
};

struct Parsed {
  enum Kind { Run, Help, Version, Error } kind = Error;
  Request request;
  std::string error;  // one line, without the program name, when kind is Error
};

// Parses args (without the program name): one place, --at TIME, --json, --to PLACE, or
// --zone PLACE alone instead of the place, --help, --version,
// with the house's rules (cli::parse: each option once, one-line errors). The place is
// LAT,LON in decimal degrees or a city name (places::parsePlace); it is the one argument that
// is neither an option nor the value of --at, --to or --zone, and may begin with a minus sign
// (-33.92,18.42).
// nowSeconds is what "now" and the default instant mean.
Parsed parseArguments(std::span<const std::string> args, std::int64_t nowSeconds);

// Everything the command prints.
struct Facts {
  Request request;
  sky::SunPlace sun;  // apparent geocentric, of date
  sky::Geo sunSubpoint;
  sky::Horizontal sunHorizon;  // topocentric
  sky::MoonPlace moon;         // apparent geocentric, of date
  sky::Geo moonSubpoint;
  sky::Horizontal moonHorizon;  // topocentric
  sky::MoonPhase phase;         // geocentric
  sky::DayEvents day;
  QString zoneId;                         // the place's IANA zone (zoneName)
  std::optional<places::ZoneTime> zone;   // its time; nullopt when the system's tz database lacks
                                          // the zone (an older tzdata than the zone map's)
  std::optional<places::PathFacts> path;  // with --to: from the place to that one
};

// The IANA zone name of a place: the zone map's, at sea the nautical zone.
QString zoneName(const sky::Geo& place, const places::ZoneMap& zones = places::ZoneMap::shipped());

Facts factsFor(const Request& request, const places::ZoneMap& zones = places::ZoneMap::shipped());

// The JSON object: keys in a fixed order, degrees unless named otherwise, instants as ISO 8601
// UTC to the second with Z, null where an event does not happen; then "zone" (local time with
// its offset), "city" when the place was one, "path" with --to (kilometres to the millimetre,
// bearings to 10^-6 degree in [0, 360)). Ends with a newline.
std::string toJson(const Facts& facts);

// A short table for people, instants as local clock time in zone, or in the C library's local
// time when zone is not valid. Ends with a newline.
std::string toTable(const Facts& facts, const QTimeZone& zone);

std::string helpText();

// The whole command: parses args, computes, and puts what goes to standard output in *out and
// what goes to standard error in *err (one line on bad input). Returns the exit status: 0, or
// 2 on bad input.
int run(std::span<const std::string> args, std::int64_t nowSeconds, const QTimeZone& zone, std::string* out,
        std::string* err);

}  // namespace skyfacts
