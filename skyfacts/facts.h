// umbrixwin-sky: the Sun, the Moon and the day's events for a place and an instant, as a
// short table or as one JSON object.
#pragma once

#include <QStringList>
#include <QTimeZone>
#include <cstdint>
#include <optional>
#include <string>

#include "sky/sky.h"

namespace skyfacts {

// The instants that can be asked about, seconds since 1970-01-01 00:00 UTC (as the renderer).
inline constexpr std::int64_t kEarliest = 0;           // 1970-01-01T00:00:00Z
inline constexpr std::int64_t kLatest = 253402300799;  // 9999-12-31T23:59:59Z

struct Request {
  sky::Geo place;         // degrees, lat [-90, 90], lon [-180, 180]
  std::int64_t when = 0;  // seconds since 1970
  bool json = false;
};

struct Parsed {
  enum Kind { Run, Help, Version, Error } kind = Error;
  Request request;
  std::string error;  // one line, without the program name, when kind is Error
};

// Parses args (without the program name): one place LAT,LON, --at TIME, --json, --help,
// --version. An argument that starts with a minus sign and a digit or a point is a place, not
// an option. nowSeconds is what "now" and the default instant mean.
Parsed parseArguments(const QStringList& args, std::int64_t nowSeconds);

// LAT,LON in decimal degrees, LAT in [-90, 90] and LON in [-180, 180]; nothing with *error
// set otherwise.
std::optional<sky::Geo> parsePlace(const QString& text, std::string* error);

// TIME as ISO 8601 (with Z, an offset, or neither for local time), "now" or "@SECONDS";
// seconds since 1970 within [kEarliest, kLatest], or nothing with *error set.
std::optional<std::int64_t> parseTime(const QString& text, std::int64_t nowSeconds, std::string* error);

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
};

Facts factsFor(const Request& request);

// The JSON object: keys in a fixed order, degrees unless named otherwise, instants as ISO 8601
// UTC to the second with Z, null where an event does not happen. Ends with a newline.
std::string toJson(const Facts& facts);

// A short table for people, instants as local clock time in zone. Ends with a newline.
std::string toTable(const Facts& facts, const QTimeZone& zone);

std::string helpText();
std::string versionText();

// The whole command: parses args, computes, and puts what goes to standard output in *out and
// what goes to standard error in *err (one line on bad input). Returns the exit status: 0, or
// 2 on bad input.
int run(const QStringList& args, std::int64_t nowSeconds, const QTimeZone& zone, std::string* out,
        std::string* err);

}  // namespace skyfacts
