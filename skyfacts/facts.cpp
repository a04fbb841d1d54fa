// umbrixwin-sky's options, computation and output; see facts.h.
#include "skyfacts/facts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace skyfacts {
namespace {

const QString kProgram = QStringLiteral("umbrixwin-sky");

// A finite decimal number, the whole of text.
std::optional<double> parseNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed() == text ? text.toDouble(&ok) : 0.0;
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// An argument the option parser would take for options although it is a place: a minus sign
// then a digit or a point (-33.92,18.42).
bool looksLikeNegativeNumber(const QString& arg) {
  return arg.size() >= 2 && arg[0] == u'-' && (arg[1].isDigit() || arg[1] == u'.');
}

// v with digits decimals; "-0.000" is written "0.000" so that a tiny negative does not show.
std::string fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  std::string s = buf;
  if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

// An angle with 6 decimals, kept in [0, 360) after the rounding (359.9999999 is not "360").
std::string angle360(double v) {
  double r = std::round(v * 1e6) / 1e6;
  if (r >= 360.0) r -= 360.0;
  return fixed(r, 6);
}

// A longitude with 6 decimals, kept in (-180, 180] after the rounding.
std::string longitude180(double v) {
  double r = std::round(v * 1e6) / 1e6;
  if (r <= -180.0) r += 360.0;
  return fixed(r, 6);
}

// The shortest decimal that reads back as v (52.52, not 52.520000000000003).
std::string shortest(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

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
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year(), d.month(), d.day(), c.hour(),
                c.minute(), c.second());
  return buf;
}

std::string jsonTime(const std::optional<double>& t) {
  return t ? "\"" + isoUtc(*t) + "\"" : "null";
}

std::string localTime(double t, const QTimeZone& zone) {
  const QDateTime dt = QDateTime::fromSecsSinceEpoch(wholeSeconds(t), zone);
  return (dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + dt.timeZoneAbbreviation()).toStdString();
}

std::string localTime(const std::optional<double>& t, const QTimeZone& zone) {
  return t ? localTime(*t, zone) : "none";
}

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

std::optional<sky::Geo> parsePlace(const QString& text, std::string* error) {
  const std::string shown = text.toStdString();
  const QStringList parts = text.split(u',');
  if ((parts.size() == 1 || (parts.size() == 2 && parts[1].isEmpty())) && parseNumber(parts[0])) {
    *error = "place '" + shown + "' has no longitude: expected LAT,LON in degrees, e.g. 52.52,13.405";
    return std::nullopt;
  }
  const std::optional<double> lat = parts.size() == 2 ? parseNumber(parts[0]) : std::nullopt;
  const std::optional<double> lon = parts.size() == 2 ? parseNumber(parts[1]) : std::nullopt;
  if (!lat || !lon) {
    *error = "invalid place '" + shown + "': expected LAT,LON in degrees, e.g. 52.52,13.405";
    return std::nullopt;
  }
  if (*lat < -90.0 || *lat > 90.0) {
    *error = "latitude in '" + shown + "' out of range: -90 to 90 degrees";
    return std::nullopt;
  }
  if (*lon < -180.0 || *lon > 180.0) {
    *error = "longitude in '" + shown + "' out of range: -180 to 180 degrees";
    return std::nullopt;
  }
  return sky::Geo{*lat, *lon};
}

std::optional<std::int64_t> parseTime(const QString& text, std::int64_t nowSeconds, std::string* error) {
  std::optional<std::int64_t> t;
  if (text == u"now") {
    t = nowSeconds;
  } else if (text.startsWith(u'@')) {
    bool ok = false;
    const qlonglong v = text.mid(1).toLongLong(&ok);
    // toLongLong allows surrounding blanks and a plus sign; @SECONDS is digits only.
    if (ok && text.size() > 1 && (text[1].isDigit() || text[1] == u'-') && !text.back().isSpace()) t = v;
  } else {
    const QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid()) t = dt.toSecsSinceEpoch();
  }
  if (!t) {
    *error = "invalid time '" + text.toStdString() +
             "': expected ISO 8601 (2026-06-21T12:00:00Z), now, or @SECONDS";
    return std::nullopt;
  }
  if (*t < kEarliest || *t > kLatest) {
    *error = "time '" + text.toStdString() + "' out of range: 1970-01-01T00:00:00Z to 9999-12-31T23:59:59Z";
    return std::nullopt;
  }
  return t;
}

Parsed parseArguments(const QStringList& args, std::int64_t nowSeconds) {
  Parsed p;
  const QCommandLineOption at(QStringLiteral("at"), QString(), QStringLiteral("TIME"));
  const QCommandLineOption json(QStringLiteral("json"));
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  QCommandLineParser parser;
  parser.addOptions({at, json, help, version});

  // Places that start with a minus sign go round the parser; the parser sees the rest. The
  // argument after --at is its value, whatever it looks like.
  QStringList forParser{kProgram}, places;
  bool rest = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!rest && a == u"--") rest = true;
    if (!rest && looksLikeNegativeNumber(a)) {
      places << a;
      continue;
    }
    forParser << a;
    if (!rest && a == u"--at" && i + 1 < args.size()) forParser << args[++i];
  }
  if (!parser.parse(forParser)) {
    QString message = parser.errorText();  // "Unknown option 'x'.": the point goes before our hint
    if (message.endsWith(u'.')) message.chop(1);
    p.error = message.toStdString() + " (see --help)";
    return p;
  }
  if (parser.isSet(help)) {
    p.kind = Parsed::Help;
    return p;
  }
  if (parser.isSet(version)) {
    p.kind = Parsed::Version;
    return p;
  }
  places = parser.positionalArguments() + places;
  if (places.isEmpty()) {
    p.error = "no place given: expected LAT,LON in degrees, e.g. 52.52,13.405 (see --help)";
    return p;
  }
  if (places.size() > 1) {
    p.error = "more than one place given: '" + places.join(u' ').toStdString() + "'";
    return p;
  }
  const std::optional<sky::Geo> place = parsePlace(places.front(), &p.error);
  if (!place) return p;
  p.request.place = *place;
  p.request.when = nowSeconds;
  if (parser.isSet(at)) {
    const std::optional<std::int64_t> t = parseTime(parser.value(at), nowSeconds, &p.error);
    if (!t) return p;
    p.request.when = *t;
  }
  p.request.json = parser.isSet(json);
  p.kind = Parsed::Run;
  return p;
}

Facts factsFor(const Request& request) {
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
  return f;
}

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
       ", \"distance_au\": " + fixed(f.sun.distanceAu, 9) + ", \"subpoint\": " + point(f.sunSubpoint) +
       ", \"altitude\": " + deg(f.sunHorizon.altitude) + ", \"azimuth\": " + angle360(f.sunHorizon.azimuth) +
       "},\n";
  s += " \"moon\": {\"ra\": " + angle360(f.moon.ra) + ", \"dec\": " + deg(f.moon.dec) +
       ", \"distance_km\": " + fixed(f.moon.distanceKm, 1) + ", \"subpoint\": " + point(f.moonSubpoint) +
       ", \"altitude\": " + deg(f.moonHorizon.altitude) +
       ", \"azimuth\": " + angle360(f.moonHorizon.azimuth) +
       ", \"illumination\": " + fixed(f.phase.illumination, 4) +
       ", \"elongation\": " + angle360(f.phase.elongation) + ", \"phase\": \"" +
       sky::phaseName(f.phase.phase) + "\"},\n";
  s += " \"day\": {\"solar_noon\": " + jsonTime(d.solarNoon) + ", \"sunrise\": " + jsonTime(d.sunrise) +
       ", \"sunset\": " + jsonTime(d.sunset) + ", \"civil_dawn\": " + jsonTime(d.civilDawn) +
       ", \"civil_dusk\": " + jsonTime(d.civilDusk) + ", \"nautical_dawn\": " + jsonTime(d.nauticalDawn) +
       ", \"nautical_dusk\": " + jsonTime(d.nauticalDusk) +
       ", \"astronomical_dawn\": " + jsonTime(d.astronomicalDawn) +
       ", \"astronomical_dusk\": " + jsonTime(d.astronomicalDusk) +
       ", \"day_length_s\": " + (d.dayLength ? std::to_string(wholeSeconds(*d.dayLength)) : "null") +
       ", \"polar\": " + (polar ? "\"" + std::string(polar) + "\"" : "null") + "}}\n";
  return s;
}

std::string toTable(const Facts& f, const QTimeZone& zone) {
  const auto deg = [](double v) { return fixed(v, 3); };
  const sky::DayEvents& d = f.day;
  std::string s;
  const auto row = [&](const char* name, const std::string& value) {
    char label[24];
    std::snprintf(label, sizeof label, "%-19s", name);
    s += label + value + "\n";
  };
  row("Place", shortest(f.request.place.lat) + ", " + shortest(f.request.place.lon));
  row("Time", localTime(static_cast<double>(f.request.when), zone) + "  (" +
                  isoUtc(static_cast<double>(f.request.when)) + ")");
  row("Sun altitude", deg(f.sunHorizon.altitude) + " deg, azimuth " + deg(f.sunHorizon.azimuth) + " deg");
  row("Sun RA, Dec",
      deg(f.sun.ra) + " deg, " + deg(f.sun.dec) + " deg, " + fixed(f.sun.distanceAu, 6) + " au");
  row("Sun overhead at", deg(f.sunSubpoint.lat) + ", " + deg(f.sunSubpoint.lon));
  row("Moon altitude", deg(f.moonHorizon.altitude) + " deg, azimuth " + deg(f.moonHorizon.azimuth) + " deg");
  row("Moon RA, Dec",
      deg(f.moon.ra) + " deg, " + deg(f.moon.dec) + " deg, " + fixed(f.moon.distanceKm, 0) + " km");
  row("Moon overhead at", deg(f.moonSubpoint.lat) + ", " + deg(f.moonSubpoint.lon));
  row("Moon phase", std::string(sky::phaseName(f.phase.phase)) + ", " +
                        fixed(100.0 * f.phase.illumination, 1) + " % lit, elongation " +
                        deg(f.phase.elongation) + " deg");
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
    const std::int64_t secs = wholeSeconds(*d.dayLength);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs % 3600 / 60));
    length = buf;
  }
  if (const char* polar = polarName(d.polar)) length += std::string(" (polar ") + polar + ")";
  row("Day length", length);
  return s;
}

std::string helpText() {
  return R"(Usage: umbrixwin-sky LAT,LON [--at TIME] [--json]
Where the Sun and the Moon stand for a place and an instant, the Moon's phase, and the times
of solar noon, sunrise, sunset and the civil, nautical and astronomical dawns and dusks.

  LAT,LON      the place, decimal degrees: latitude -90 to 90 (north positive), longitude
               -180 to 180 (east positive). A place may begin with a minus sign.
  --at TIME    the instant (default: now). TIME is ISO 8601 with Z, with an offset, or
               without either for local time; "now"; or @SECONDS since 1970-01-01 00:00 UTC.
  --json       print one JSON object (instants in UTC) instead of the table (local time)
  -h, --help   print this help and exit
  -v, --version  print the version and exit

Examples:
  umbrixwin-sky 52.52,13.405
  umbrixwin-sky -33.92,18.42 --at 2026-06-21T12:00:00Z
  umbrixwin-sky 78.22,15.65 --at @1782043200 --json

Exit status: 0 on success, 2 on bad input (one line on standard error).
)";
}

std::string versionText() {
  return "umbrixwin-sky 1.0\n";
}

int run(const QStringList& args, std::int64_t nowSeconds, const QTimeZone& zone, std::string* out,
        std::string* err) {
  const Parsed p = parseArguments(args, nowSeconds);
  switch (p.kind) {
    case Parsed::Help:
      *out = helpText();
      return 0;
    case Parsed::Version:
      *out = versionText();
      return 0;
    case Parsed::Error:
      *err = "umbrixwin-sky: " + p.error + "\n";
      return 2;
    case Parsed::Run:
      break;
  }
  const Facts f = factsFor(p.request);
  *out = p.request.json ? toJson(f) : toTable(f, zone);
  return 0;
}

}  // namespace skyfacts
