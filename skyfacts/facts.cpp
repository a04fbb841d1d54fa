// umbrixwin-sky's options, computation and output; see facts.h.
#include "skyfacts/facts.h"

#include <QDateTime>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "cli/commandline.h"
#include "cli/instant.h"
#include "places/place.h"
#include "places/zones.h"

namespace skyfacts {
namespace {

// An argument the option parser would take for options although it is a place: a minus sign
// then a digit or a point (-33.92,18.42).
bool looksLikeNegativeNumber(std::string_view arg) {
  return arg.size() >= 2 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

// Declared ahead because takePlace calls it, while its definition comes after the option table.
std::optional<places::Place> placeFrom(const std::string& word, std::string* error);

// A take for --to and --zone: the place is stored in *where.
cli::Take takePlace(std::optional<sky::Geo>* where, const char* option) {
  // The lambda keeps the two pointers, so the optional behind where must outlive the option table.
  // An empty returned string means the value was taken, and any other text is the error. On
  // failure *where stays as it was.
  return [where, option](std::string_view v) {
    std::string error;
    const std::optional<places::Place> p = placeFrom(std::string(v), &error);
    if (!p) return "--" + std::string(option) + ": " + error;
    *where = sky::Geo{p->lat, p->lon};
    return std::string();
  };
}

// The program's options, storing into r (--zone's place into *zonePlace); nowSeconds is what
// --at now means.
std::vector<cli::Option> optionTable(Request& r, std::int64_t nowSeconds,
                                     std::optional<sky::Geo>* zonePlace) {
  // The takes hold references into r and zonePlace, so the table may be used only while both are
  // alive.
  return {
      {.names = {"at"},
       .valueName = "TIME",
       .help = "the instant (default: now). TIME is ISO 8601 with Z, with an offset, or without either for "
               "local time; \"now\"; or @SECONDS since 1970-01-01 00:00 UTC",
       .take =
           [&r, nowSeconds](std::string_view v) {
             // r.when is written only on success, so a failed or absent --at leaves the default
             // that parseArguments put there. A successful parse returns the error string still
             // empty.
             std::string error;
             if (const auto t = cli::parseTime(v, nowSeconds, &error)) r.when = *t;
             return error;
           }},
      {.names = {"json"},
       .help = "print one JSON object (instants in UTC) instead of the table (local time)",
       .take = cli::setFlag(r.json)},
      {.names = {"to"},
       .valueName = "PLACE",
       .help = "also the short and long great-circle paths from the place to PLACE: distance and bearing",
       .take = takePlace(&r.to, "to")},
      {.names = {"zone"},
       .valueName = "PLACE",
       .help = "print only the IANA time zone of PLACE (e.g. Europe/Berlin; Etc/GMT-N at sea), given "
               "instead of the place",
       .take = takePlace(zonePlace, "zone")},
  };
}

// The place a word names, with a plainer message than the city lookup's for a latitude alone.
std::optional<places::Place> placeFrom(const std::string& word, std::string* error) {
  // The word is read as UTF-8, since city names may hold letters outside ASCII.
  const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
  // Possessive repeats, as in places::parsePlace: a long run of digits that is no number is
  // refused in one pass, not after trying every split of its digits.
  static const QRegularExpression number(
      QStringLiteral(R"(^\s*+[+-]?(?:\d++(?:\.\d*+)?|\.\d++)\s*+,?\s*+$)"));
  // Catches a lone number, with or without a trailing comma: "52.52", "-33.92" and "52.52," match,
  // while "52.52,13.405" does not, as digits follow the comma. It has to run before parsePlace,
  // which would otherwise give its own message for such a word.
  if (number.match(text).hasMatch()) {
    *error = "place '" + word + "' has no longitude: expected LAT,LON in degrees, e.g. 52.52,13.405";
    return std::nullopt;
  }
  places::PlaceParse p = places::parsePlace(text);
  // *error is written only when there is no place, so callers can test the returned optional and
  // need not clear the string afterwards.
  if (!p.place) *error = "place '" + word + "': " + p.error.toStdString();
  return p.place;
}

// v with digits decimals; "-0.000" is written "0.000" so that a tiny negative does not show.
std::string fixed(double v, int digits) {
  // snprintf cuts off a text that is too long for the buffer, so an unexpectedly large value
  // cannot write past it.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  std::string s = buf;
  // The sign goes only if nothing but zeros and the point follow it: -0.0004 with 3 digits prints
  // as "-0.000" and becomes "0.000", while "-0.001" holds a 1 and keeps its minus.
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// An angle with digits decimals, kept in [0, 360) after the rounding (359.9999999 is not "360").
std::string angle360(double v, int digits = 6) {
  // Rounding comes before the range test, because printf would otherwise round up to 360 after the
  // test had passed. With 6 digits, 359.9999999 becomes 360.0 here, then 0, and prints "0.000000".
  // Only one turn is taken off and negative angles are not raised, so v must already lie in about
  // one turn from 0.
  const double scale = std::pow(10.0, digits);
  double r = std::round(v * scale) / scale;
  if (r >= 360.0) r -= 360.0;
  return fixed(r, digits);
}

// A longitude with digits decimals, kept in (-180, 180] after the rounding.
std::string longitude180(double v, int digits = 6) {
  const double scale = std::pow(10.0, digits);
  double r = std::round(v * scale) / scale;
  // Both -180 and a value that rounds to it, such as -179.9999999 with 6 digits, come out as 180,
  // so the date line has one spelling. Values above 180 are not brought back, so v must already be
  // within [-180, 180].
  if (r <= -180.0) r += 360.0;
  return fixed(r, digits);
}

// The shortest decimal that reads back as v (52.52, not 52.520000000000003).
std::string shortest(double v) {
  char buf[64];
  // to_chars without a precision gives the shortest text that round-trips, whatever the locale. It
  // writes no terminating zero, hence the string built from the pointer range. Very small values
  // may come out with an exponent (0.00001 as "1e-05"), which JSON accepts as a number.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A JSON string: quotes, backslashes and control characters escaped; UTF-8.
std::string jsonString(const QString& text) {
  std::string out = "\"";
  for (const char c : text.toStdString()) {
    // The comparison with 0x20 below goes through unsigned char because plain char may be signed:
    // the bytes of a non-ASCII letter would then be negative and be escaped as control characters
    // instead of being copied as UTF-8.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Rounds to the nearest second, halves away from zero. Both the UTC and the local texts go through
// here, so the same instant shows the same second in each; a carry such as 59.6 s to the next
// minute is left to the calendar conversion.
std::int64_t wholeSeconds(double t) {
  return static_cast<std::int64_t>(std::llround(t));
}

// Written out by hand: Qt's ISO format gives nothing past the year 9999, which the events of
// the last day that can be asked about reach.
std::string isoUtc(double t) {
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(wholeSeconds(t), Qt::UTC);
  const QDate d = dt.date();
  const QTime c = dt.time();
  char buf[48];
  // %04d is a minimum width, so a year of five digits is written in full.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), c.hour(),
                c.minute(), c.second());
  return buf;
}

// The quotes belong to the value, so that a missing event becomes the bare JSON null and not the
// string "null".
std::string jsonTime(const std::optional<double>& t) {
  return t ? "\"" + isoUtc(*t) + "\"" : "null";
}

// The clock time in zone; in the C library's local time (TZ as it reads it) when zone is not
// valid, as the program passes it.
std::string localTime(double t, const QTimeZone& zone) {
  if (!zone.isValid()) {
    // The C library's fields and abbreviation, as date shows them. Not Qt::LocalTime: its
    // abbreviation is tzname after a mktime, which can be another instant's at a change of
    // offset (Antarctica/Casey 2018-03-11 03:59:59 "+08" for "+11").
    const auto secs = static_cast<std::time_t>(wholeSeconds(t));
    std::tm tm{};
    // POSIX does not require localtime_r to read TZ itself, as localtime does, so the zone is set
    // up first.
    tzset();
    // localtime_r fails when the year does not fit its field; the text is then the same as for an
    // event that does not happen.
    if (localtime_r(&secs, &tm) == nullptr) return "none";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The abbreviation belongs to the C library, so it is copied into the result at once. The
    // format above ends with a space to set it apart.
    return std::string(buf) + (tm.tm_zone != nullptr ? tm.tm_zone : "");
  }
  // Reached with a valid zone, as in toTable's "Zone" row, which shows the place's own clock and
  // not the user's.
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(wholeSeconds(t), zone);
  return (dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + dt.timeZoneAbbreviation()).toStdString();
}

// *t is a plain double, so this calls the overload above and not itself.
std::string localTime(const std::optional<double>& t, const QTimeZone& zone) {
  return t ? localTime(*t, zone) : "none";
}

// Returns null for None: toJson then writes null, and toTable adds nothing to the day length.
const char* polarName(sky::Polar p) {
  switch (p) {
    case sky::Polar::Day:
      return "day";
    case sky::Polar::Night:
      return "night";
    case sky::Polar::None:
      break;
  }
  return nullptr;
}

}  // namespace

// Sorts the arguments into options and place words, runs the option parser over the first, then
// settles the place. A fresh Parsed has kind Error, so an early return needs only the message;
// kind becomes Run as the last step, once the place is stored.
Parsed parseArguments(std::span<const std::string> args, std::int64_t nowSeconds) {
  Parsed p;
  // The place words go round the option parser, which takes no words; the argument after --at,
  // --to or --zone is its value, whatever it looks like.
  std::vector<std::string> options, placeWords;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An empty argument counts as a place word, so it is reported as a bad place. The test for
    // empty must come first, since the others look at the first character.
    if (a.empty() || a[0] != '-' || looksLikeNegativeNumber(a)) {
      placeWords.push_back(a);
      continue;
    }
    options.push_back(a);
    // Taking the value along here keeps "--to Berlin" from leaving Berlin behind as the place. An
    // option that stands last goes on without a value, for the option parser to judge.
    if ((a == "--at" || a == "--to" || a == "--zone") && i + 1 < args.size()) options.push_back(args[++i]);
  }
  // Must come before the parse, which overwrites it when --at is given.
  p.request.when = nowSeconds;
  std::optional<sky::Geo> zonePlace;
  // The table points into p.request and zonePlace, so both are declared before it and cli::parse
  // fills them directly.
  const std::vector<cli::Option> table = optionTable(p.request, nowSeconds, &zonePlace);
  const cli::Outcome outcome = cli::parse(table, options);
  if (outcome.kind != cli::Outcome::Run) {
    // The cast goes by number, so Parsed::Kind and the kinds of cli::Outcome must keep the same
    // order; reordering one alone would turn, say, help into an error.
    p.kind = static_cast<Parsed::Kind>(outcome.kind);
    p.error = outcome.error;
    return p;
  }
  if (zonePlace) {
    // --json too: a script reading JSON would get the plain zone name.
    if (!placeWords.empty() || p.request.to || p.request.json) {
      p.error = "--zone takes its place alone: no other place, no --to and no --json";
      return p;
    }
    // zonePlace was kept apart from request.place until here so that the checks above could tell
    // --zone's place from a place word.
    p.request.place = *zonePlace;
    p.request.zoneOnly = true;
    p.kind = Parsed::Run;
    return p;
  }
  if (placeWords.empty()) {
    p.error = "no place given: expected LAT,LON in degrees (52.52,13.405) or a city name (see --help)";
    return p;
  }
  if (placeWords.size() > 1) {
    std::string all;
    // A city name typed without quotes ends up here: New York gives "more than one place given:
    // 'New', 'York'", which shows how the words were split.
    for (const std::string& w : placeWords) all += (all.empty() ? "'" : ", '") + w + "'";
    p.error = "more than one place given: " + all;
    return p;
  }
  // placeFrom writes its message straight into p.error, and kind is still Error, so the bare
  // return below reports it.
  const std::optional<places::Place> place = placeFrom(placeWords.front(), &p.error);
  if (!place) return p;
  p.request.place = {place->lat, place->lon};
  // Only a place given by name carries a city; for coordinates both fields stay empty, and with
  // them toJson's "city" object and the name in toTable's "Place" row.
  if (place->city) {
    p.request.city = place->city->name + u' ' + place->city->country;
    p.request.namedCity = *place->city;
  }
  p.kind = Parsed::Run;
  return p;
}

Facts factsFor(const Request& request, const places::ZoneMap& zones) {
  // The sky functions take seconds as a double, which holds whole seconds of this size exactly.
  // The same t goes to all of them, so the facts belong to one instant.
  const auto t = static_cast<double>(request.when);
  Facts f;
  f.request = request;
  f.sun = sky::sunPlace(t);
  f.sunSubpoint = sky::subSolarPoint(t);
  f.sunHorizon = sky::sunHorizontal(t, request.place);
  f.moon = sky::moonPlace(t);
  f.moonSubpoint = sky::subLunarPoint(t);
  f.moonHorizon = sky::moonHorizontal(t, request.place);
  f.phase = sky::moonPhase(t);
  f.day = sky::dayEvents(t, request.place);
  const QDateTime instant = QDateTime::fromSecsSinceEpoch(request.when, Qt::UTC);
  // No nautical zone stands in for a land zone the system lacks: its time can be hours off.
  f.zoneId = zoneName(request.place, zones);
  // The name and the time are kept apart on purpose: with no time for a known name, toJson still
  // writes the name with nulls and toTable says that the system lacks the zone.
  f.zone = places::zoneTime(f.zoneId, instant);
  if (request.to)
    f.path = places::pathFacts({request.place.lat, request.place.lon}, {request.to->lat, request.to->lon});
  return f;
}

QString zoneName(const sky::Geo& place, const places::ZoneMap& zones) {
  // The view need not end in a zero, so its length is passed on.
  const std::string_view name = zones.zoneAt(place.lat, place.lon);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Built by hand, which fixes the order of the keys. The place's coordinates are written with
// shortest, as they were given, and computed values with a fixed number of decimals. Angles that
// run round the circle go through angle360 or longitude180, so that rounding cannot push them out
// of range.
std::string toJson(const Facts& f) {
  const auto deg = [](double v) { return fixed(v, 6); };
  const auto point = [&](const sky::Geo& g) {
    return "{\"lat\": " + deg(g.lat) + ", \"lon\": " + longitude180(g.lon) + "}";
  };
  const sky::DayEvents& d = f.day;
  const char* polar = polarName(d.polar);
  std::string s;
  s += "{\"time\": \"" + isoUtc(static_cast<double>(f.request.when)) +
       "\", \"place\": {\"lat\": " + shortest(f.request.place.lat) +
       ", \"lon\": " + shortest(f.request.place.lon) + "},\n";
  s += " \"sun\": {\"ra\": " + angle360(f.sun.ra) + ", \"dec\": " + deg(f.sun.dec) +
       ", \"distance_au\": " + fixed(f.sun.distanceAu, 14) + ", \"subpoint\": " + point(f.sunSubpoint) +
       ", \"altitude\": " + deg(f.sunHorizon.altitude) + ", \"azimuth\": " + angle360(f.sunHorizon.azimuth) +
       "},\n";
  s += " \"moon\": {\"ra\": " + angle360(f.moon.ra) + ", \"dec\": " + deg(f.moon.dec) +
       ", \"distance_km\": " + fixed(f.moon.distanceKm, 6) + ", \"subpoint\": " + point(f.moonSubpoint) +
       ", \"altitude\": " + deg(f.moonHorizon.altitude) +
       ", \"azimuth\": " + angle360(f.moonHorizon.azimuth) +
       ", \"illumination\": " + fixed(f.phase.illumination, 6) +
       ", \"elongation\": " + angle360(f.phase.elongation) + ", \"phase\": \"" +
       sky::phaseName(f.phase.phase) + "\"},\n";
  // The "day" object ends without a comma or a line break; each optional object after it brings
  // its own ",\n" in front, so the JSON stays valid whichever of them are present.
  s += " \"day\": {\"solar_noon\": " + jsonTime(d.solarNoon) + ", \"sunrise\": " + jsonTime(d.sunrise) +
       ", \"sunset\": " + jsonTime(d.sunset) + ", \"civil_dawn\": " + jsonTime(d.civilDawn) +
       ", \"civil_dusk\": " + jsonTime(d.civilDusk) + ", \"nautical_dawn\": " + jsonTime(d.nauticalDawn) +
       ", \"nautical_dusk\": " + jsonTime(d.nauticalDusk) +
       ", \"astronomical_dawn\": " + jsonTime(d.astronomicalDawn) +
       ", \"astronomical_dusk\": " + jsonTime(d.astronomicalDusk) +
       ", \"day_length_s\": " + (d.dayLength ? std::to_string(wholeSeconds(*d.dayLength)) : "null") +
       ", \"polar\": " + (polar ? "\"" + std::string(polar) + "\"" : "null") + "}";
  if (f.zone)
    s += ",\n \"zone\": {\"name\": " + jsonString(f.zone->zone) +
         ", \"abbreviation\": " + jsonString(f.zone->abbreviation) +
         ", \"utc_offset_s\": " + std::to_string(f.zone->utcOffsetS) +
         ", \"local_time\": " + jsonString(places::isoLocalTime(*f.zone)) + "}";
  else if (!f.zoneId.isEmpty())
    s += ",\n \"zone\": {\"name\": " + jsonString(f.zoneId) +
         ", \"abbreviation\": null, \"utc_offset_s\": null, \"local_time\": null}";
  if (const std::optional<places::City>& c = f.request.namedCity)
    s += ",\n \"city\": {\"name\": " + jsonString(c->name) + ", \"country\": " + jsonString(c->country) +
         ", \"population\": " + std::to_string(c->population) + ", \"lat\": " + shortest(c->lat) +
         ", \"lon\": " + shortest(c->lon) + "}";
  // When both ends are the same point the distance is 0 and the short path has no direction, so
  // its bearing is null; the long path keeps its bearing.
  if (f.path)
    s += ",\n \"path\": {\"distance_km\": " + fixed(f.path->distanceM / 1000.0, 6) +
         ", \"bearing\": " + (f.path->distanceM > 0 ? angle360(f.path->bearing) : "null") +
         ", \"long_path_km\": " + fixed(f.path->longDistanceM / 1000.0, 6) +
         ", \"long_path_bearing\": " + angle360(f.path->longBearing) + "}";
  s += "}\n";
  return s;
}

std::string toTable(const Facts& f, const QTimeZone& zone) {
  const auto deg = [](double v) { return fixed(v, 3); };
  const auto angle = [](double v) { return angle360(v, 3); };
  const auto at = [&](const sky::Geo& p) { return deg(p.lat) + ", " + longitude180(p.lon, 3); };
  const sky::DayEvents& d = f.day;
  std::string s;
  // Pads the name to 19 characters so that the values line up. label holds 23 characters and the
  // terminator; a name of 19 or more would run into its value.
  const auto row = [&](const char* name, const std::string& value) {
    char label[24];
    std::snprintf(label, sizeof label, "%-19s", name);
    s += label + value + "\n";
  };
  const std::string coordinates = shortest(f.request.place.lat) + ", " + shortest(f.request.place.lon);
  row("Place",
      f.request.city.isEmpty() ? coordinates : f.request.city.toStdString() + " (" + coordinates + ")");
  row("Time", localTime(static_cast<double>(f.request.when), zone) + "  (" +
                  isoUtc(static_cast<double>(f.request.when)) + ")");
  row("Sun altitude", deg(f.sunHorizon.altitude) + " deg, azimuth " + angle(f.sunHorizon.azimuth) + " deg");
  row("Sun RA, Dec",
      angle(f.sun.ra) + " deg, " + deg(f.sun.dec) + " deg, " + fixed(f.sun.distanceAu, 6) + " au");
  row("Sun overhead at", at(f.sunSubpoint));
  row("Moon altitude",
      deg(f.moonHorizon.altitude) + " deg, azimuth " + angle(f.moonHorizon.azimuth) + " deg");
  row("Moon RA, Dec",
      angle(f.moon.ra) + " deg, " + deg(f.moon.dec) + " deg, " + fixed(f.moon.distanceKm, 0) + " km");
  row("Moon overhead at", at(f.moonSubpoint));
  row("Moon phase", std::string(sky::phaseName(f.phase.phase)) + ", " +
                        fixed(100.0 * f.phase.illumination, 1) + " % lit, elongation " +
                        angle(f.phase.elongation) + " deg");
  // Noon comes first, then the events in the order of a day, from the earliest dawn to the last
  // dusk. One that does not happen shows "none".
  row("Solar noon", localTime(d.solarNoon, zone));
  row("Astronomical dawn", localTime(d.astronomicalDawn, zone));
  row("Nautical dawn", localTime(d.nauticalDawn, zone));
  row("Civil dawn", localTime(d.civilDawn, zone));
  row("Sunrise", localTime(d.sunrise, zone));
  row("Sunset", localTime(d.sunset, zone));
  row("Civil dusk", localTime(d.civilDusk, zone));
  row("Nautical dusk", localTime(d.nauticalDusk, zone));
  row("Astronomical dusk", localTime(d.astronomicalDusk, zone));
  std::string length = "unknown";
  if (d.dayLength) {
    // Minutes are cut, not rounded, so they never reach 60: 45299 s is 12 h with 2099 s left,
    // which gives "12 h 34 min".
    const std::int64_t secs = wholeSeconds(*d.dayLength);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs % 3600 / 60));
    length = buf;
  }
  // Added to whichever text length holds, so a polar day or night is named even when the length is
  // unknown.
  if (const char* polar = polarName(d.polar)) length += std::string(" (polar ") + polar + ")";
  row("Day length", length);
  // This row gives the same instant as "Time", but on the clock of the place. f.zone being set
  // means the system knows the zone, so a QTimeZone can be built from its name.
  if (f.zone)
    row("Zone", f.zone->zone.toStdString() + ", " +
                    localTime(static_cast<double>(f.request.when), QTimeZone(f.zone->zone.toLatin1())));
  else if (!f.zoneId.isEmpty())
    row("Zone", f.zoneId.toStdString() + ", not in the system's time-zone data");
  if (f.path) {
    // One point, however it is written, has no direction to the other (GeographicLib gives 180).
    row("Short path", fixed(f.path->distanceM / 1000.0, 1) + " km, bearing " +
                          (f.path->distanceM > 0 ? angle(f.path->bearing) + " deg" : "none"));
    row("Long path",
        fixed(f.path->longDistanceM / 1000.0, 1) + " km, bearing " + angle(f.path->longBearing) + " deg");
  }
  return s;
}

// The option table is built only for its names and help texts. Its takes point at the two locals
// here and are not called.
std::string helpText() {
  Request unused;
  std::optional<sky::Geo> unusedZone;
  return "Usage: umbrixwin-sky PLACE [--at TIME] [--json] [--to PLACE]\n"
         "       umbrixwin-sky --zone PLACE\n"
         "Where the Sun and the Moon stand for a place and an instant, the Moon's phase, and the times\n"
         "of solar noon, sunrise, sunset and the civil, nautical and astronomical dawns and dusks.\n"
         "\n"
         "  PLACE          LAT,LON in decimal degrees, latitude -90 to 90 (north positive) and\n"
         "                 longitude -180 to 180 (east positive), or a city name (Tokyo, Paris,FR).\n"
         "                 A place may begin with a minus sign: it is not taken for an option.\n" +
         cli::optionsHelp(optionTable(unused, 0, &unusedZone)) +
         "\n"
         "Examples:\n"
         "  umbrixwin-sky 52.52,13.405\n"
         "  umbrixwin-sky -33.92,18.42 --at 2026-06-21T12:00:00Z\n"
         "  umbrixwin-sky Longyearbyen --at @1782043200 --json\n"
         "  umbrixwin-sky Berlin --to \"New York City\" --json\n"
         "  umbrixwin-sky --zone 52.52,13.405\n"
         "\n"
         "The table's clock times are in the local time zone (TZ); the JSON's are UTC.\n"
         "Exit status: 0 on success; 1 when the output cannot be written; 2 on bad input, with one\n"
         "line on standard error.\n";
}

// Exactly one of *out and *err is assigned: the output with status 0, the message with kBadInput.
// Nothing is printed here; the caller does that.
int run(std::span<const std::string> args, std::int64_t nowSeconds, const QTimeZone& zone, std::string* out,
        std::string* err) {
  const Parsed p = parseArguments(args, nowSeconds);
  switch (p.kind) {
    case Parsed::Help:
      *out = helpText();
      return 0;
    case Parsed::Version:
      *out = cli::versionText(kProgram);
      return 0;
    case Parsed::Error:
      *err = std::string(kProgram) + ": " + cli::printable(p.error) + "\n";
      return cli::kBadInput;
    case Parsed::Run:
      break;
  }
  // Answered before factsFor, as the zone's name needs neither the instant nor any of the sky's
  // computation.
  if (p.request.zoneOnly) {
    *out = zoneName(p.request.place).toStdString() + "\n";
    return 0;
  }
  const Facts f = factsFor(p.request);
  *out = p.request.json ? toJson(f) : toTable(f, zone);
  return 0;
}

}  // namespace skyfacts
