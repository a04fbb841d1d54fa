// The options of umbrixwin-render in one table (cli/commandline.h); the checks that span
// several options follow it.
#include "render/options.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/commandline.h"
#include "cli/instant.h"
#include "places/place.h"
#include "render/frames.h"
#include "render/output.h"

namespace render {
namespace {

// The suffix must be given in lower case: each letter of s is folded to lower case but the suffix
// is compared as it stands, so ".PNG" as a suffix would match nothing. The folding covers A to Z
// alone and does not depend on the locale.
bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  // Keeps the index below from wrapping: with "a" and ".png", s.size() - suffix.size() would be 1
  // - 4 in an unsigned type.
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // Lines the suffix up with the end of s: for "MAP.PNG" and ".png" the offset is 7 - 4 = 3, so
    // the comparison starts at the dot.
    const char c = s[s.size() - suffix.size() + i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

// Takes the whole argument, not the side that failed, so that the message quotes what the user
// typed.
std::string badSize(std::string_view whole) {
  return "invalid size '" + std::string(whole) + "': expected WIDTHxHEIGHT, e.g. 1280x680";
}

// One side of WIDTHxHEIGHT, 1 to kMaxSide pixels.
std::optional<int> parseSide(std::string_view s, std::string_view whole, std::string* error) {
  // Wider than the result, so that a number somewhat too large, such as 99999, still parses and
  // gets the message about the range instead of the one about the form.
  long long v = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, v);
  // from_chars stops at the first character that is no digit and reports success, so ptr != end is
  // what refuses "12a". A leading + or a space is refused as well, and a number too large even for
  // long long ends here through ec.
  if (s.empty() || ec != std::errc() || ptr != end) {
    *error = badSize(whole);
    return std::nullopt;
  }
  // Zero and negative numbers parse as numbers ("-5" gives -5) and are turned away here. Past this
  // check the value fits an int.
  if (v < 1 || v > kMaxSide) {
    *error = "invalid size '" + std::string(whole) + "': width and height must be 1 to " +
             std::to_string(kMaxSide) + " pixels";
    return std::nullopt;
  }
  return static_cast<int>(v);
}

// Returns an error line, or an empty string when the size was taken, as the take functions in the
// table do. Both sides are parsed before either is stored, so a bad height leaves the width in o
// as it was.
std::string takeSize(Options& o, std::string_view v) {
  // Splits at the first small x; a capital X is no separator. For "640x320x2" the second side is
  // "320x2", which parseSide refuses because characters are left over.
  const auto x = v.find('x');
  if (x == std::string_view::npos) return badSize(v);
  std::string error;
  const auto w = parseSide(v.substr(0, x), v, &error);
  if (!w) return error;
  // With nothing after the x ("640x") this substr starts exactly at the end, which is allowed and
  // gives an empty view; parseSide then reports the bad form.
  const auto h = parseSide(v.substr(x + 1), v, &error);
  if (!h) return error;
  o.width = *w;
  o.height = *h;
  // Tells resolveSize to leave the size alone, and lets parseArguments refuse a size given for
  // .pbm.
  o.sizeGiven = true;
  return {};
}

// The places options, storing into o.places: --home, --dx, --path, --cities.
void appendPlacesOptions(std::vector<cli::Option>& table, Options& o) {
  // Makes the take function for one marker. The member pointer chooses which optional of
  // PlacesScene to fill, so --home and --dx share the parsing and differ in the field and the name
  // in the error. The function returned refers to o, which must therefore outlive the table.
  const auto place = [&o](std::optional<clockface::Marker> clockface::PlacesScene::*marker,
                          const char* name) {
    return [&o, marker, name](std::string_view v) {
      // The length goes along because the text of a string_view need not end in a zero byte.
      const places::PlaceParse p =
          places::parsePlace(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
      if (!p.place) return "--" + std::string(name) + ": " + p.error.toStdString();
      o.places.*marker = clockface::placeMarker(*p.place);
      return std::string();
    };
  };
  table.push_back({.names = {"home"},
                   .valueName = "PLACE",
                   .help = "mark home: LAT,LON in degrees or a city name (Berlin, Paris,FR)",
                   .take = place(&clockface::PlacesScene::home, "home")});
  table.push_back({.names = {"dx"},
                   .valueName = "PLACE",
                   .help = "mark the far station (DX), as --home",
                   .take = place(&clockface::PlacesScene::dx, "dx")});
  // Stores the flag alone. Options may come in either order, so whether --home and --dx are there
  // too is checked in parseArguments, once all have been read.
  table.push_back({.names = {"path"},
                   .help =
                       "with --home and --dx: the short (solid) and long (dashed) great-circle paths, with "
                       "distance and bearing",
                   .take = cli::setFlag(o.places.greatCircle)});
  table.push_back(
      {.names = {"cities"},
       .valueName = "LIST",
       .help =
           "city clocks for a comma-separated list of city names (\"Tokyo,New York City,London\"); an item "
           "of two capital letters is the country code of the name before it (\"Paris,FR,Paris,US\" is two "
           "cities)",
       .take = [&o](std::string_view v) {
         places::CityListParse list =
             places::parseCityList(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
         if (!list.error.isEmpty()) return "--cities: " + list.error.toStdString();
         // Assigns the list as a whole, and only after it parsed without error: a second call
         // replaces the earlier cities and does not add to them.
         o.places.cities = std::move(list.cities);
         return std::string();
       }});
}

// The crisp map, time-lapse and wallpaper options, storing into o: --crisp, --land, --from,
// --to, --step, --watch.
void appendCrispOptions(std::vector<cli::Option>& table, Options& o, std::int64_t nowSeconds) {
  // Makes the take function for --from and --to: field receives the instant, given records that
  // the option was there. The flag is needed because any number of seconds, 0 included, is a valid
  // instant, so the value cannot show that it was left out.
  const auto instant = [&o, nowSeconds](std::int64_t Options::*field, bool Options::*given,
                                        const char* name) {
    return [&o, nowSeconds, field, given, name](std::string_view v) {
      std::string error;
      if (const auto t = cli::parseTime(v, nowSeconds, &error)) o.*field = *t;
      o.*given = true;
      // The option's name is put in front because parseTime is shared and does not learn which
      // option the text came from.
      return error.empty() ? error : "--" + std::string(name) + ": " + error;
    };
  };
  table.push_back(
      {.names = {"crisp"},
       .help = "draw the map at the picture's own size from the 1:50m coastline polygons, one "
               "pixel wide, with the lit region worked out for every pixel (not stretched); PNG only, at "
               "most 16383 pixels each way",
       .take = cli::setFlag(o.crisp)});
  table.push_back({.names = {"land"},
                   .help = "with --crisp: fill the land in the coastline's colour as well",
                   .take = cli::setFlag(o.land)});
  table.push_back({.names = {"from"},
                   .valueName = "TIME",
                   .help = "with --to and --step: write a time-lapse, one frame for every instant from "
                           "--from to --to inclusive; -o is then a pattern with one %d field for the frame "
                           "number, counted from 0 (-o 'frames/day-%05d.png'); TIME as for --at",
                   .take = instant(&Options::from, &Options::fromGiven, "from")});
  table.push_back({.names = {"to"},
                   .valueName = "TIME",
                   .help = "the last instant of a time-lapse (see --from)",
                   .take = instant(&Options::to, &Options::toGiven, "to")});
  table.push_back({.names = {"step"},
                   .valueName = "DURATION",
                   .help = "the time between frames of a time-lapse: a whole number with s, m, h or d (90s, "
                           "10m, 1h, 1d); at most 100000 frames",
                   .take = [&o](std::string_view v) {
                     std::string error;
                     // parseDuration gives only positive values, and on failure o.step keeps what
                     // it had while the error is returned.
                     if (const auto d = parseDuration(v, &error)) o.step = *d;
                     o.stepGiven = true;
                     return error.empty() ? error : "--step: " + error;
                   }});
  table.push_back({.names = {"watch"},
                   .valueName = "SECONDS",
                   .help = "keep the .png FILE a picture of the present: rewrite it atomically every SECONDS "
                           "(10 to 86400), on the clock's whole multiples of it (60: each minute at :00), "
                           "when the picture changed, until SIGINT, SIGTERM or SIGHUP",
                   .take = [&o](std::string_view v) {
                     std::string error;
                     // parseWatchSeconds gives nothing below kMinWatchSeconds, so watchSeconds ==
                     // 0 can mean "no --watch", which is how checkCrispOptions and main read it. A
                     // smaller limit must stay above 0 for that to hold.
                     if (const auto s = parseWatchSeconds(v, &error)) o.watchSeconds = *s;
                     return error;
                   }});
}

// The checks of the crisp map, time-lapse and wallpaper options against the rest, once the
// output's format is known; an error line, or empty.
std::string checkCrispOptions(Options& o) {
  if (o.land && !o.crisp) return "--land needs --crisp";
  if (o.crisp && o.format != Format::Png)
    return "--crisp does not apply to .pbm or .pgm: they hold the classic map raster and the classes";
  // Only a size the user gave is checked, since the default one is not worked out until
  // resolveSize. By the help texts --size goes up to 16384 and --crisp to 16383, so a side of
  // 16384 passes takeSize and is refused here.
  if (o.crisp && o.sizeGiven && (o.width > clockface::kCrispMaxSide || o.height > clockface::kCrispMaxSide))
    return "--crisp draws at most " + std::to_string(clockface::kCrispMaxSide) + " pixels each way";
  const bool any = o.fromGiven || o.toGiven || o.stepGiven;
  // All three make a time-lapse; one or two of them are an error on the next line. "--from now
  // --step 1h" has any true and sequence false.
  o.sequence = o.fromGiven && o.toGiven && o.stepGiven;
  if (any && !o.sequence) return "--from, --to and --step go together";
  // atGiven is tested and not the instant, because o.when is filled with the present even without
  // --at.
  if (o.sequence && o.atGiven) return "--at does not apply to a time-lapse: use --from and --to";
  if (o.watchSeconds != 0 && o.atGiven) return "--at does not apply to --watch: it draws the present";
  if (o.watchSeconds != 0 && o.sequence) return "--watch and --from do not go together";
  // The format alone is not enough: "-" or a pipe also counts as Png in parseArguments, but here a
  // name ending in .png is required. So "--watch 60 -o -" is refused.
  if ((o.sequence || o.watchSeconds != 0) && (o.format != Format::Png || !endsWithNoCase(o.output, ".png")))
    return std::string(o.sequence ? "a time-lapse" : "--watch") + " writes .png files: -o must name one";
  return {};
}

// The program's options, storing into o; nowSeconds is what --at now means.
std::vector<cli::Option> optionTable(Options& o, std::int64_t nowSeconds) {
  std::vector<cli::Option> table = {
      {.names = {"at"},
       .valueName = "TIME",
       .help = "the instant to draw (default: now). TIME is ISO 8601 with Z, with an offset, or without "
               "either for local time; \"now\"; or @SECONDS since 1970-01-01 00:00 UTC. Examples: --at "
               "2026-06-21T12:00:00Z, --at 2026-06-21T14:00:00+02:00, --at @1782043200",
       .take =
           [&o, nowSeconds](std::string_view v) {
             std::string error;
             if (const auto t = cli::parseTime(v, nowSeconds, &error)) o.when = *t;
             o.atGiven = true;
             return error;
           }},
      {.names = {"size"},
       .valueName = "WxH",
       .help = "size of the whole picture in pixels, 1 to 16384 each way; map and band are stretched as in "
               "the clock window (default: 640 x (320 + band height), or 640x320 with --no-time). Example: "
               "--size 1920x1020",
       .take = [&o](std::string_view v) { return takeSize(o, v); },
       .needs = "WIDTHxHEIGHT"},
      {.names = {"no-time"},
       .help = "leave out the time band; the map fills the picture",
       .take =
           [&o](std::string_view) {
             // resolveSize reads this too: without the band the default height is 320, with
             // nothing added.
             o.showTime = false;
             return std::string();
           }},
      {.names = {"invert"},
       .help = "the two-colour display look: every pixel inverted",
       .take = cli::setFlag(o.invert)},
      {.names = {"twilight"},
       .help = "shade civil, nautical and astronomical twilight between day and night, in place of the "
               "classic lit region (ordered stipples with --invert)",
       .take = cli::setFlag(o.twilight)},
      {.names = {"sun"}, .help = "mark the point where the Sun stands overhead", .take = cli::setFlag(o.sun)},
      {.names = {"moon"},
       .help = "mark the point where the Moon stands overhead with a disc in its phase",
       .take = cli::setFlag(o.moon)},
      {.names = {"o", "output"},
       .valueName = "FILE",
       .help = "FILE.png: the picture as PNG; FILE.pbm: the 640x320 map raster alone, 1 bit per pixel, "
               "unscaled; FILE.pgm: the twilight class of each pixel of --size (default 640x320), one byte "
               "each: 255 day, 170 civil, 113 nautical, 57 astronomical, 0 night; -, a pipe or a device "
               "(/dev/stdout): PNG written to it. Example: -o map.png",
       .take = cli::setText(o.output),
       .needs = "a FILE (or - for standard output)",
       .emptyIsMissing = true},
  };
  appendPlacesOptions(table, o);
  appendCrispOptions(table, o, nowSeconds);
  return table;
}

}  // namespace

// Works in three stages: the table fills p.options one option at a time, the output name then
// settles the format, and the checks that need several options come last. They have to wait until
// then because the options may be given in any order.
Parsed parseArguments(std::span<const std::string> args, std::int64_t nowSeconds) {
  Parsed p;
  // Set before parsing, so that --at overwrites it. The table gets the same nowSeconds, so "--at
  // now" and no --at draw the same instant.
  p.options.when = nowSeconds;
  const std::vector<cli::Option> table = optionTable(p.options, nowSeconds);
  const cli::Outcome outcome = cli::parse(table, args);
  // The cast below copies the number of one enumeration into the other; if either were reordered
  // alone, this stops the build instead of letting, say, Help be taken for Error.
  static_assert(Parsed::Run == int{cli::Outcome::Run} && Parsed::Help == int{cli::Outcome::Help} &&
                    Parsed::Version == int{cli::Outcome::Version} &&
                    Parsed::Error == int{cli::Outcome::Error},
                "the kinds convert one to one");
  p.kind = static_cast<Parsed::Kind>(outcome.kind);
  p.error = outcome.error;
  // Leaves before the checks below, so that --help and --version work without -o and an error from
  // the parser is not replaced by a later one.
  if (p.kind != Parsed::Run) return p;

  // Turns the result into an error and returns a copy of it. The options read so far stay in it,
  // so a caller has to look at kind first, as main does.
  auto fail = [&p](std::string message) {
    p.kind = Parsed::Error;
    p.error = std::move(message);
    return p;
  };
  const std::string& out = p.options.output;
  if (out.empty())
    return fail("no output given: use -o FILE.png, -o FILE.pbm, -o FILE.pgm or -o - (see --help)");
  // The endings are tried before writesThrough, so a pipe named x.pbm gets PBM and not PNG. The
  // format must be set before checkCrispOptions, which reads it.
  if (endsWithNoCase(out, ".pbm")) {
    p.options.format = Format::Pbm;
    if (p.options.sizeGiven)
      return fail("--size does not apply to .pbm: it holds the 640x320 map raster as it is");
    if (hasPlaces(p.options.places))
      return fail("--home, --dx, --path and --cities do not apply to .pbm: it holds the map raster alone");
    if (p.options.twilight || p.options.sun || p.options.moon)
      return fail("--twilight, --sun and --moon do not apply to .pbm: it holds the classic map raster");
  } else if (endsWithNoCase(out, ".pgm")) {
    // --size and --twilight are let through here, unlike for .pbm: the classes are worked out for
    // the size asked for, and twilight classes are what the file holds anyway.
    p.options.format = Format::Pgm;
    if (p.options.invert || p.options.sun || p.options.moon)
      return fail("--invert, --sun and --moon do not apply to .pgm: it holds the twilight classes alone");
    if (hasPlaces(p.options.places))
      return fail(
          "--home, --dx, --path and --cities do not apply to .pgm: it holds the twilight classes alone");
  } else if (endsWithNoCase(out, ".png") || writesThrough(out)) {
    p.options.format = Format::Png;
  } else {
    return fail("unknown output type '" + out +
                "': the name must end in .png, .pbm or .pgm, or be - for PNG");
  }
  // Reached only for .png, - and the like: with the other two formats hasPlaces has already
  // refused --path.
  if (p.options.places.greatCircle && !(p.options.places.home && p.options.places.dx))
    return fail("--path needs both --home and --dx");
  if (std::string error = checkCrispOptions(p.options); !error.empty()) return fail(std::move(error));
  return p;
}

// main also asks this to decide whether a QGuiApplication is needed for the labels' fonts.
// greatCircle counts by itself so that a lone --path with .pbm or .pgm is refused as not applying.
bool hasPlaces(const clockface::PlacesScene& s) {
  return s.home || s.dx || s.greatCircle || !s.cities.empty();
}

// Separate from parseArguments because the band's height is known only after main has started Qt.
// It leaves sizeGiven false, so calling it again works the size out afresh.
void resolveSize(Options& options, int bandHeight) {
  if (options.sizeGiven) return;
  options.width = 640;
  // With a band of 20 pixels the default picture is 640 x 340. A .pgm has no band and stays at 320
  // even with showTime set; for .pbm main passes a bandHeight of 0, which comes to the same.
  options.height = options.showTime && options.format != Format::Pgm ? 320 + bandHeight : 320;
}

std::string helpText() {
  // The table must be bound to some Options even when only its texts are wanted. Taking them from
  // optionTable keeps the list in step with what is parsed, but the usage lines below are written
  // by hand and need changing along with it.
  Options unused;
  return "Usage: umbrixwin-render [--at TIME] [--size WxH] [--no-time] [--invert]\n"
         "                        [--twilight] [--sun] [--moon] [--crisp [--land]]\n"
         "                        [--home PLACE] [--dx PLACE] [--path] [--cities LIST] -o FILE\n"
         "       umbrixwin-render --from TIME --to TIME --step DURATION [options] -o PATTERN\n"
         "       umbrixwin-render --watch SECONDS [options] -o FILE\n"
         "\n"
         "Draws the map and time band that the UmbrixWin clock shows at an instant, and\n"
         "writes them to an image file. Needs no display.\n"
         "\n"
         "Options:\n" +
         cli::optionsHelp(optionTable(unused, 0)) +
         "\n"
         "The time line in the band is in the local time zone (TZ), as in the clock.\n"
         "A file is replaced whole through a temporary file beside it, or left as it was;\n"
         "a pipe or a device is written to directly.\n"
         "Exit status: 0 on success (--watch: ended by SIGINT, SIGTERM or SIGHUP);\n"
         "1 when --help or --version cannot be written, or a time-lapse was stopped by\n"
         "SIGINT, SIGTERM or SIGHUP (the frames drawn by then are written); 2 on bad\n"
         "input, or when the picture cannot be made (not enough memory) or written, or\n"
         "--watch's folder went.\n";
}

std::string versionText() {
  return cli::versionText(kProgram);
}

}  // namespace render
