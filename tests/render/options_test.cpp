// Command-line parsing of umbrixwin-render: times, sizes, outputs and their errors.
#include "render/options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kNow = 1782043200;  // 2026-06-21T12:00:00Z

render::Parsed parse(std::vector<std::string> args) { return render::parseArguments(args, kNow); }

struct TimeCase {
  const char* name;
  const char* text;
  std::int64_t want;  // -1: an error is wanted
};

TEST(ParseTime, AcceptsIsoNowAndSecondsAndRejectsTheRest) {
  // Local times are read in TZ; pin it so that the case without a zone has one answer.
  setenv("TZ", "America/New_York", 1);
  tzset();
  const TimeCase cases[] = {
      {"utc", "2026-06-21T12:00:00Z", 1782043200},
      {"offset east", "2026-06-21T14:00:00+02:00", 1782043200},
      {"offset west", "2026-06-21T08:00:00-04:00", 1782043200},
      {"local, New York summer time", "2026-06-21T08:00:00", 1782043200},
      {"now", "now", kNow},
      {"seconds", "@1782043200", 1782043200},
      {"first second of 1970", "@0", 0},
      {"ten minutes after 1970", "@600", 600},
      {"last second of 9999", "9999-12-31T23:59:59Z", 253402300799},
      {"before 1970", "1969-07-20T20:17:40Z", -1},
      {"one second before 1970", "@-1", -1},
      {"seconds past 9999", "@253402300800", -1},
      {"not a date", "tomorrow", -1},
      {"empty", "", -1},
      {"bad month", "2026-13-01T00:00:00Z", -1},
      {"seconds with junk", "@12x", -1},
      {"bare at sign", "@", -1},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto got = render::parseTime(c.text, kNow, &error);
    if (c.want < 0) {
      EXPECT_FALSE(got) << "case " << c.name << ": want an error, got " << got.value_or(0);
      EXPECT_NE(error.find(c.text), std::string::npos) << "case " << c.name << ": error names the input: " << error;
    } else {
      EXPECT_EQ(got.value_or(-1), c.want) << "case " << c.name << " (" << error << ")";
    }
  }
  unsetenv("TZ");
  tzset();
}

struct ArgsCase {
  const char* name;
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: the arguments must parse
};

TEST(ParseArguments, RejectsBadInputWithAMessageThatSaysWhat) {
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
      {"no output", {"--at", "now"}, "no output"},
      {"empty output", {"-o", ""}, "needs a FILE"},
      {"unknown option", {"--colour", "-o", "a.png"}, "unknown option '--colour'"},
      {"flag with value", {"--invert=yes", "-o", "a.png"}, "unknown option"},
      {"pbm is never scaled", {"--size", "100x100", "-o", "a.pbm"}, "--size does not apply"},
      {"all good", {"--at", "@1782043200", "--size", "1x16384", "--no-time", "--invert", "-o", "A.PNG"}, nullptr},
      {"pbm", {"--output=map.pbm"}, nullptr},
      {"stdout", {"-o", "-"}, nullptr},
  };
  for (const auto& c : cases) {
    const render::Parsed p = parse(c.args);
    if (c.errorPart) {
      EXPECT_EQ(p.kind, render::Parsed::Error) << "case " << c.name;
      EXPECT_NE(p.error.find(c.errorPart), std::string::npos)
          << "case " << c.name << ": want \"" << c.errorPart << "\" in \"" << p.error << "\"";
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << "case " << c.name << ": one line";
    } else {
      EXPECT_EQ(p.kind, render::Parsed::Run) << "case " << c.name << ": " << p.error;
    }
  }
}

TEST(ParseArguments, FillsTheOptionsAndTheDefaults) {
  render::Parsed all =
      parse({"--at=2026-06-21T14:00:00+02:00", "--size", "1280x680", "--no-time", "--invert", "-o", "x.png"});
  ASSERT_EQ(all.kind, render::Parsed::Run) << all.error;
  EXPECT_EQ(all.options.when, 1782043200);
  EXPECT_EQ(all.options.width, 1280);
  EXPECT_EQ(all.options.height, 680);
  EXPECT_FALSE(all.options.showTime);
  EXPECT_TRUE(all.options.invert);
  EXPECT_EQ(all.options.format, render::Format::Png);

  render::Parsed plain = parse({"-o", "x.pbm"});
  ASSERT_EQ(plain.kind, render::Parsed::Run) << plain.error;
  EXPECT_EQ(plain.options.when, kNow);
  EXPECT_EQ(plain.options.format, render::Format::Pbm);
  EXPECT_TRUE(plain.options.showTime);
  EXPECT_FALSE(plain.options.invert);

  // Default sizes: the window's default client area, or the bare map without the band.
  render::resolveSize(plain.options, 24);
  EXPECT_EQ(plain.options.width, 640);
  EXPECT_EQ(plain.options.height, 344);
  render::Parsed noTime = parse({"--no-time", "-o", "x.png"});
  render::resolveSize(noTime.options, 24);
  EXPECT_EQ(noTime.options.height, 320);
  render::resolveSize(all.options, 24);  // a given size stays
  EXPECT_EQ(all.options.height, 680);
}

TEST(ParseArguments, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(parse({"--size", "0x0", "--help"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"-o", "x.jpg", "--help"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"-h"}).kind, render::Parsed::Help);
  EXPECT_EQ(parse({"--version"}).kind, render::Parsed::Version);
  const std::string help = render::helpText();
  for (const char* option : {"--at", "--size", "--no-time", "--invert", "-o", "--help", "--version", "Example"}) {
    EXPECT_NE(help.find(option), std::string::npos) << "--help does not mention " << option;
  }
}

}  // namespace
