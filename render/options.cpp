// Hand-written option parsing, so that every error is ours: one line and status 2.
#include "render/options.h"

#include <QDateTime>
#include <QString>
#include <charconv>

namespace render {
namespace {

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const char c = s[s.size() - suffix.size() + i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

// A whole string of decimal digits with an optional leading minus, as a 64-bit value.
std::optional<std::int64_t> parseInteger(std::string_view s) {
  std::int64_t v = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

std::optional<int> parseSide(std::string_view s, std::string_view whole, std::string* error) {
  const auto v = parseInteger(s);
  if (!v) {
    *error = "invalid size '" + std::string(whole) + "': expected WIDTHxHEIGHT, e.g. 1280x680";
    return std::nullopt;
  }
  if (*v < 1 || *v > kMaxSide) {
    *error = "invalid size '" + std::string(whole) + "': width and height must be 1 to " +
             std::to_string(kMaxSide) + " pixels";
    return std::nullopt;
  }
  return static_cast<int>(*v);
}

}  // namespace

std::optional<std::int64_t> parseTime(std::string_view text, std::int64_t nowSeconds, std::string* error) {
  std::optional<std::int64_t> t;
  if (text == "now") {
    t = nowSeconds;
  } else if (!text.empty() && text.front() == '@') {
    t = parseInteger(text.substr(1));
  } else {
    const QDateTime dt =
        QDateTime::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), Qt::ISODate);
    if (dt.isValid()) t = dt.toSecsSinceEpoch();
  }
  if (!t) {
    *error = "invalid time '" + std::string(text) +
             "': expected ISO 8601 (2026-06-21T12:00:00Z), now, or @SECONDS";
    return std::nullopt;
  }
  if (*t < kEarliest || *t > kLatest) {
    *error = "time '" + std::string(text) + "' out of range: 1970-01-01T00:00:00Z to 9999-12-31T23:59:59Z";
    return std::nullopt;
  }
  return t;
}

Parsed parseArguments(std::span<const std::string> args, std::int64_t nowSeconds) {
  Parsed p;
  p.options.when = nowSeconds;
  auto fail = [&p](std::string message) {
    p.kind = Parsed::Error;
    p.error = std::move(message);
    return p;
  };
  // --help and --version answer whatever else the line holds, as users expect.
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") {
      p.kind = Parsed::Help;
      return p;
    }
    if (arg == "--version") {
      p.kind = Parsed::Version;
      return p;
    }
  }
  bool haveOutput = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // --name=value is the same as --name value.
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      if (const auto eq = arg.find('='); eq != std::string_view::npos) {
        inlineValue = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
      }
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 < args.size()) return std::string_view(args[++i]);
      return std::nullopt;
    };
    auto flag = [&]() { return !inlineValue; };

    if (arg == "--no-time" && flag()) {
      p.options.showTime = false;
    } else if (arg == "--invert" && flag()) {
      p.options.invert = true;
    } else if (arg == "--at") {
      const auto v = value();
      if (!v) return fail("--at needs a TIME");
      std::string error;
      const auto t = parseTime(*v, nowSeconds, &error);
      if (!t) return fail(error);
      p.options.when = *t;
    } else if (arg == "--size") {
      const auto v = value();
      if (!v) return fail("--size needs WIDTHxHEIGHT");
      const auto x = v->find('x');
      if (x == std::string_view::npos) {
        return fail("invalid size '" + std::string(*v) + "': expected WIDTHxHEIGHT, e.g. 1280x680");
      }
      std::string error;
      const auto w = parseSide(v->substr(0, x), *v, &error);
      if (!w) return fail(error);
      const auto h = parseSide(v->substr(x + 1), *v, &error);
      if (!h) return fail(error);
      p.options.width = *w;
      p.options.height = *h;
      p.options.sizeGiven = true;
    } else if (arg == "-o" || arg == "--output") {
      const auto v = value();
      if (!v || v->empty()) return fail(std::string(arg) + " needs a FILE (or - for standard output)");
      p.options.output = std::string(*v);
      haveOutput = true;
    } else {
      return fail("unknown option '" + std::string(args[i]) + "' (see --help)");
    }
  }
  if (!haveOutput) return fail("no output given: use -o FILE.png, -o FILE.pbm or -o - (see --help)");

  const std::string& out = p.options.output;
  if (out == "-" || endsWithNoCase(out, ".png")) {
    p.options.format = Format::Png;
  } else if (endsWithNoCase(out, ".pbm")) {
    p.options.format = Format::Pbm;
    if (p.options.sizeGiven) return fail("--size does not apply to .pbm: it holds the 640x320 map raster as it is");
  } else {
    return fail("unknown output type '" + out + "': the name must end in .png or .pbm, or be - for PNG");
  }
  p.kind = Parsed::Run;
  return p;
}

void resolveSize(Options& options, int bandHeight) {
  if (options.sizeGiven) return;
  options.width = 640;
  options.height = options.showTime ? 320 + bandHeight : 320;
}

std::string helpText() {
  return R"(Usage: umbrixwin-render [--at TIME] [--size WxH] [--no-time] [--invert] -o FILE

Draws the map and time band that the UmbrixWin clock shows at an instant, and writes them to
an image file. Needs no display.

Options:
  --at TIME      the instant to draw (default: now). TIME is ISO 8601 with Z, with an
                 offset, or without either for local time; "now"; or @SECONDS since
                 1970-01-01 00:00 UTC. Examples: --at 2026-06-21T12:00:00Z,
                 --at 2026-06-21T14:00:00+02:00, --at @1782043200
  --size WxH     size of the whole picture in pixels, 1 to 16384 each way; map and band are
                 stretched as in the clock window (default: 640 x (320 + band height), or
                 640x320 with --no-time). Example: --size 1920x1020
  --no-time      leave out the time band; the map fills the picture
  --invert       the two-colour display look: every pixel inverted
  -o, --output FILE
                 FILE.png: the picture as PNG; FILE.pbm: the 640x320 map raster alone, 1 bit
                 per pixel, unscaled; -: PNG on standard output. Example: -o map.png
  -h, --help     show this help and exit
  --version      show the version and exit

The time line in the band is in the local time zone (TZ), as in the clock.
Exit status: 0 on success, 2 on bad input or when the file cannot be written (nothing is
left behind then).
)";
}

std::string versionText() { return "umbrixwin-render 1.0\n"; }

}  // namespace render
