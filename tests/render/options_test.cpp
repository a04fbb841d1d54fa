// Command-line parsing of umbrixwin-render: sizes, outputs and their errors (times: tests/cli).
#include "render/options.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

// The parser gets this fixed instant as the current time, so results do not hang on the clock.
// Without --at, options.when must come back equal to it.
constexpr std::int64_t kNow = 1782043200;  // 2026-06-21T12:00:00Z

// Takes the arguments without a program name. The vector parameter lets a test write them as a
// braced list, and kNow stands in for the clock in each call.
render::Parsed parse(std::vector<std::string> args) {
  return render::parseArguments(args, kNow);
}

// One row of a table test. The name serves only to tell in a failure message which row broke.
struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: the arguments must parse
};

// Each case parses, or fails with one line holding its errorPart.
void expectParsed(std::span<const ArgsCase> cases) {
  // The checks in this loop are EXPECT, not ASSERT, so one failing row does not hide the rows
  // after it.
  for (const auto& c : cases) {
    const render::Parsed p = parse(c.args);
    // The pointer itself picks the branch, not the text. An empty string would still demand an
    // error, but then match any message, as a search for nothing succeeds at position 0.
    if (c.errorPart) {
      EXPECT_EQ(p.kind, render::Parsed::Error) << "case " << c.name;
      // Only a part of the message is compared, so its wording can change around that part without
      // breaking the row.
      EXPECT_NE(p.error.find(c.errorPart), std::string::npos)
          << "case " << c.name << ": want \"" << c.errorPart << "\" in \"" << p.error << "\"";
      // Even a closing newline in the message fails here, so the line end must come from whoever
      // prints the error.
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << "case " << c.name << ": one line";
    } else {
      // The parser's error is added to the failure text, so a row refused by mistake shows the
      // reason at once.
      EXPECT_EQ(p.kind, render::Parsed::Run) << "case " << c.name << ": " << p.error;
    }
  }
}

TEST(ParseArguments, RejectsBadInputWithAMessageThatSaysWhat) {
  // The size limits are inclusive: 16385 is refused in either direction, while the row "all good"
  // takes 1x16384. That row and "pgm at a size" also pin that an extension counts in capitals, and
  // "mappng" that its point is required. A new option needs a refusal row for each output type it
  // does not apply to.
  const ArgsCase cases[] = {
      {"size zero", {"--size", "0x100", "-o", "a.png"}, "1 to 16384"},
      {"size negative", {"--size", "-5x100", "-o", "a.png"}, "1 to 16384"},
      {"height negative", {"--size", "100x-5", "-o", "a.png"}, "1 to 16384"},
      {"size too wide", {"--size", "16385x100", "-o", "a.png"}, "1 to 16384"},
      {"size too high", {"--size", "100x16385", "-o", "a.png"}, "1 to 16384"},
      {"size without x", {"--size", "640", "-o", "a.png"}, "expected WIDTHxHEIGHT"},
      {"size half", {"--size", "640x", "-o", "a.png"}, "expected WIDTHxHEIGHT"},
      {"size words", {"--size", "bigxsmall", "-o", "a.png"}, "expected WIDTHxHEIGHT"},
      {"size missing value", {"-o", "a.png", "--size"}, "--size needs"},
      {"bad time", {"--at", "noon", "-o", "a.png"}, "invalid time 'noon'"},
      {"unknown extension", {"-o", "map.jpg"}, "unknown output type 'map.jpg'"},
      {"no extension", {"-o", "map"}, "unknown output type"},
      {"an extension without its point", {"-o", "mappng"}, "unknown output type 'mappng'"},
      {"no output", {"--at", "now"}, "no output"},
      {"empty output", {"-o", ""}, "needs a FILE"},
      {"unknown option", {"--colour", "-o", "a.png"}, "unknown option '--colour'"},
      {"flag with value", {"--invert=yes", "-o", "a.png"}, "unknown option"},
      {"pbm is never scaled", {"--size", "100x100", "-o", "a.pbm"}, "--size does not apply"},
      {"home not found", {"--home", "Qwzxy", "-o", "a.png"}, "--home: no city named \"Qwzxy\" (closest: "},
      {"dx empty", {"--dx", "", "-o", "a.png"}, "--dx: empty place"},
      {"dx out of range", {"--dx", "91,0", "-o", "a.png"}, "latitude 91 is not in [-90, 90]"},
      {"path without dx", {"--home", "Tokyo", "--path", "-o", "a.png"}, "--path needs both --home and --dx"},
      {"bad city list", {"--cities", "Tokyo,,Paris", "-o", "a.png"}, "--cities: empty city name"},
      {"places on the bare map", {"--cities", "Tokyo", "-o", "a.pbm"}, "do not apply to .pbm"},
      {"home on the bare map", {"--home", "Berlin", "-o", "a.pbm"}, "do not apply to .pbm"},
      {"dx on the classes", {"--dx", "Tokyo", "-o", "a.pgm"}, "do not apply to .pgm"},
      {"places",
       {"--home", "-33.9,18.4", "--dx", "Tokyo", "--path", "--cities", "Paris,FR", "-o", "a.png"},
       nullptr},
      {"pbm is the classic map", {"--moon", "-o", "a.pbm"}, "do not apply to .pbm"},
      {"pbm has no sun marker", {"--sun", "-o", "a.pbm"}, "do not apply to .pbm"},
      {"pgm is the classes alone", {"--invert", "-o", "a.pgm"}, "do not apply to .pgm"},
      {"pgm has no sun marker", {"--sun", "-o", "a.pgm"}, "do not apply to .pgm"},
      {"all good",
       {"--at", "@1782043200", "--size", "1x16384", "--no-time", "--invert", "-o", "A.PNG"},
       nullptr},
      {"pbm", {"--output=map.pbm"}, nullptr},
      {"sky", {"--twilight", "--sun", "--moon", "--invert", "-o", "a.png"}, nullptr},
      {"pgm at a size", {"--size", "64x32", "-o", "classes.PGM"}, nullptr},
      {"stdout", {"-o", "-"}, nullptr},
  };
  expectParsed(cases);
}

// --crisp, --land, the time-lapse's three options and --watch: what each needs, and what
// excludes what.
TEST(ParseArguments, CrispSequenceAndWatchOptionsAndTheirConflicts) {
  // With --crisp the largest side is 16383, one less than without it, so 16384 is refused and
  // 16383 accepted, for width and height separately. The options --from, --to and --step are valid
  // only as a set of three, hence rows with one or two of them. Rows with nullptr show the
  // combinations that must keep working.
  const ArgsCase cases[] = {
      {"land alone", {"--land", "-o", "a.png"}, "--land needs --crisp"},
      {"crisp bare raster", {"--crisp", "-o", "a.pbm"}, "--crisp does not apply to .pbm"},
      {"crisp classes", {"--crisp", "-o", "a.pgm"}, "--crisp does not apply"},
      {"crisp too large", {"--crisp", "--size", "16384x100", "-o", "a.png"}, "at most 16383"},
      {"crisp too high", {"--crisp", "--size", "100x16384", "-o", "a.png"}, "at most 16383"},
      {"from alone", {"--from", "@0", "-o", "f%d.png"}, "go together"},
      {"to alone", {"--to", "@60", "-o", "f%d.png"}, "go together"},
      {"step alone", {"--step", "1m", "-o", "f%d.png"}, "go together"},
      {"no step", {"--from", "@0", "--to", "@60", "-o", "f%d.png"}, "go together"},
      {"bad from",
       {"--from", "dawn", "--to", "@60", "--step", "1m", "-o", "f%d.png"},
       "--from: invalid time"},
      {"bad step", {"--from", "@0", "--to", "@60", "--step", "1w", "-o", "f%d.png"}, "--step: "},
      {"sequence and at",
       {"--at", "@0", "--from", "@0", "--to", "@60", "--step", "1m", "-o", "f%d.png"},
       "--at does not apply to a time-lapse"},
      {"sequence to stdout", {"--from", "@0", "--to", "@60", "--step", "1m", "-o", "-"}, "-o must name one"},
      {"sequence of rasters", {"--from", "@0", "--to", "@60", "--step", "1m", "-o", "f%d.pbm"}, ".png"},
      {"watch too often", {"--watch", "9", "-o", "w.png"}, "10"},
      {"watch and at", {"--watch", "60", "--at", "@0", "-o", "w.png"}, "--at does not apply to --watch"},
      {"watch and from",
       {"--watch", "60", "--from", "@0", "--to", "@60", "--step", "1m", "-o", "w%d.png"},
       "do not go together"},
      {"watch to stdout", {"--watch", "60", "-o", "-"}, "-o must name one"},
      {"crisp land twilight", {"--crisp", "--land", "--twilight", "--invert", "-o", "a.png"}, nullptr},
      {"crisp at the largest", {"--crisp", "--size", "16383x2", "-o", "a.png"}, nullptr},
      {"crisp at the highest", {"--crisp", "--size", "2x16383", "-o", "a.png"}, nullptr},
      {"sequence",
       {"--from", "@0", "--to", "@3600", "--step", "10m", "--crisp", "-o", "f-%05d.png"},
       nullptr},
      {"watch", {"--watch", "60", "--crisp", "--size", "1920x1080", "-o", "w.png"}, nullptr},
  };
  expectParsed(cases);
  // The table checks only the outcome, so the values are read here. @100 and @700 are taken as
  // plain seconds, and 5m becomes 5 * 60 = 300.
  const render::Parsed seq = parse({"--from", "@100", "--to", "@700", "--step", "5m", "-o", "f%d.png"});
  EXPECT_TRUE(seq.options.sequence);
  EXPECT_EQ(seq.options.from, 100);
  EXPECT_EQ(seq.options.to, 700);
  EXPECT_EQ(seq.options.step, 300);
  // The --watch value is already in seconds and is stored unchanged.
  EXPECT_EQ(parse({"--watch", "90", "-o", "w.png"}).options.watchSeconds, 90);
}

TEST(ParseArguments, PlacesFillTheScene) {
  // The comma in --cities parts cities and also a city from its country. "Paris,US,London"
  // therefore means two cities, Paris in US and London, not three.
  const render::Parsed p = parse(
      {"--home", "-33.9,18.4", "--dx", "tokyo", "--path", "--cities", "Paris,US,London", "-o", "a.png"});
  // Stops the test on a refusal, since the scene read below is meaningful only after a successful
  // parse.
  ASSERT_EQ(p.kind, render::Parsed::Run) << p.error;
  const clockface::PlacesScene& s = p.options.places;
  // Must be an ASSERT: both are dereferenced below, which is undefined when they are empty.
  ASSERT_TRUE(s.home && s.dx);
  // A place given by coordinates has no city name, so its label is built from the numbers with two
  // decimals: -33.9,18.4 gives "-33.90, 18.40".
  EXPECT_EQ(s.home->name.toStdString(), "-33.90, 18.40");
  // The position itself keeps the value as typed and is not taken from the rounded label.
  EXPECT_DOUBLE_EQ(s.home->where.lat, -33.9);
  // The lookup ignores case, and the name comes back in the city's own spelling, not as typed.
  EXPECT_EQ(s.dx->name.toStdString(), "Tokyo");
  EXPECT_TRUE(s.greatCircle);
  // Guards the two indexed reads that follow.
  ASSERT_EQ(s.cities.size(), 2u);
  EXPECT_EQ(s.cities[0].country.toStdString(), "US");
  EXPECT_EQ(s.cities[1].name.toStdString(), "London");
  // The opposite case: with no place option given, the scene must count as empty.
  EXPECT_FALSE(render::hasPlaces(parse({"-o", "a.png"}).options.places));
}

TEST(ParseArguments, FillsTheOptionsAndTheDefaults) {
  // Covers the form with an equals sign and a time with an offset: 14:00 at +02:00 is 12:00 UTC,
  // the same instant as kNow. The result is not const because resolveSize changes its options
  // further down.
  render::Parsed all =
      parse({"--at=2026-06-21T14:00:00+02:00", "--size", "1280x680", "--no-time", "--invert", "-o", "x.png"});
  ASSERT_EQ(all.kind, render::Parsed::Run) << all.error;
  EXPECT_EQ(all.options.when, 1782043200);
  EXPECT_EQ(all.options.width, 1280);
  EXPECT_EQ(all.options.height, 680);
  EXPECT_FALSE(all.options.showTime);
  EXPECT_TRUE(all.options.invert);
  EXPECT_EQ(all.options.format, render::Format::Png);

  // The smallest valid command line, with only an output, so what is checked next are the
  // defaults.
  render::Parsed plain = parse({"-o", "x.pbm"});
  ASSERT_EQ(plain.kind, render::Parsed::Run) << plain.error;
  EXPECT_EQ(plain.options.when, kNow);
  EXPECT_EQ(plain.options.format, render::Format::Pbm);
  EXPECT_TRUE(plain.options.showTime);
  EXPECT_FALSE(plain.options.invert);

  // Default sizes: the window's default client area, or the bare map without the band.
  render::resolveSize(plain.options, 24);
  EXPECT_EQ(plain.options.width, 640);
  // The second argument of resolveSize is the band's height: 320 rows of map plus 24 make 344.
  EXPECT_EQ(plain.options.height, 344);
  render::Parsed noTime = parse({"--no-time", "-o", "x.png"});
  render::resolveSize(noTime.options, 24);
  // With --no-time the 24 is not added, which leaves the map's 320 rows.
  EXPECT_EQ(noTime.options.height, 320);
  render::resolveSize(all.options, 24);  // a given size stays
  // The band is not added to a height the user gave: 680 stays 680, not 704.
  EXPECT_EQ(all.options.height, 680);
  EXPECT_FALSE(all.options.twilight || all.options.sun || all.options.moon);

  render::Parsed sky = parse({"--sun", "--twilight", "-o", "x.png"});
  // Each sky option sets its own flag only, so the moon stays off when the other two are asked
  // for.
  EXPECT_TRUE(sky.options.twilight && sky.options.sun && !sky.options.moon);

  // The class raster is the map alone: no band in its default size.
  render::Parsed classes = parse({"-o", "x.pgm"});
  ASSERT_EQ(classes.kind, render::Parsed::Run) << classes.error;
  EXPECT_EQ(classes.options.format, render::Format::Pgm);
  render::resolveSize(classes.options, 24);
  EXPECT_EQ(classes.options.width, 640);
  // The band is left out because of the format: --no-time was not given and 24 was passed, yet the
  // height is 320.
  EXPECT_EQ(classes.options.height, 320);
}

// The first two rows put an argument that would be an error before --help, so the parser may not
// return at the first error it meets. The bare -h and --version rows show that neither needs an
// output.
TEST(ParseArguments, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(parse({"--size", "0x0", "--help"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"-o", "x.jpg", "--help"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"-h"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"--version"}).kind, render::Parsed::Version);
  const std::string help = render::helpText();
  for (const char* option : {"--at", "--size", "--no-time", "--invert", "--twilight", "--sun", "--moon",
                             ".pgm", "-o", "--help", "--version", "Example"}) {
    // Checks only that each word occurs somewhere in the text, so the help can be reworded and
    // reordered freely.
    EXPECT_NE(help.find(option), std::string::npos) << "--help does not mention " << option;
  }
}

}  // namespace
