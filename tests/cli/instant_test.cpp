// Instants on the command line: ISO 8601, now, @SECONDS, and the valid ISO times that name no
// instant a picture can show.
#include "cli/instant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr std::int64_t kNow = 1782043200;  // 2026-06-21T12:00:00Z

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
    const auto got = cli::parseTime(c.text, kNow, &error);
    if (c.want < 0) {
      EXPECT_FALSE(got) << "case " << c.name << ": want an error, got " << got.value_or(0);
      EXPECT_NE(error.find(c.text), std::string::npos)
          << "case " << c.name << ": error names the input: " << error;
    } else {
      EXPECT_EQ(got.value_or(-1), c.want) << "case " << c.name << " (" << error << ")";
    }
  }
  unsetenv("TZ");
  tzset();
}

struct ImpossibleCase {
  const char* name;
  const char* tz;
  const char* text;
  std::int64_t want;       // -1: an error is wanted
  const char* errorParts;  // each '|'-separated part must be in the error
};

// A leap second has no count of seconds since 1970; a local time that the zone's clocks skip
// has no instant. Both are good ISO 8601, so the message says why instead.
TEST(ParseTime, SaysWhyAValidIsoTimeCannotBeUsed) {
  const ImpossibleCase cases[] = {
      {"leap second", "UTC", "2016-12-31T23:59:60Z", -1,
       "leap seconds cannot be shown|use '2016-12-31T23:59:59Z', the second before"},
      {"leap second, local", "Europe/Berlin", "2017-01-01T00:59:60", -1,
       "leap seconds|use '2017-01-01T00:59:59',"},
      {"leap second, with an offset", "UTC", "2017-01-01T00:59:60+01:00", -1,
       "leap seconds|use '2017-01-01T00:59:59+01:00',"},
      {"skipped in Berlin", "Europe/Berlin", "2026-03-29T02:30:00", -1, "does not exist in Europe/Berlin"},
      {"skipped, with milliseconds", "Europe/Berlin", "2026-03-29T02:00:00.500", -1, "does not exist"},
      {"skipped in New York", "America/New_York", "2026-03-08T02:30:00", -1,
       "does not exist in America/New_York"},
      // A whole day that a change of zone, not daylight saving, skips.
      {"Samoa's skipped day", "Pacific/Apia", "2011-12-30T12:00:00", -1,
       "does not exist in Pacific/Apia, whose clocks skip it when their offset from UTC changes"},
      {"Samoa's skipped day as a date alone", "Pacific/Apia", "2011-12-30", -1,
       "does not exist in Pacific/Apia"},
      // A date alone is the day's first moment: in Sao Paulo, where midnight was skipped, 01:00.
      {"a bad hour on Samoa's day", "Pacific/Apia", "2011-12-30T25:00:00", -1, "expected ISO 8601"},
      {"a day whose midnight is skipped", "America/Sao_Paulo", "2018-11-04", 1541300400, nullptr},
      {"the last second before Samoa's day", "Pacific/Apia", "2011-12-29T23:59:59", 1325239199, nullptr},
      {"last second before the gap", "Europe/Berlin", "2026-03-29T01:59:59", 1774745999, nullptr},
      {"first second after the gap", "Europe/Berlin", "2026-03-29T03:00:00", 1774746000, nullptr},
      {"the gap's hour in UTC", "Europe/Berlin", "2026-03-29T02:30:00Z", 1774751400, nullptr},
      {"the gap's hour with an offset", "Europe/Berlin", "2026-03-29T02:30:00+01:00", 1774747800, nullptr},
      // The hour that repeats is read as its first pass, summer time, as Qt reads it.
      {"the hour that repeats", "Europe/Berlin", "2026-10-25T02:30:00", 1792888200, nullptr},
      {"second 59", "UTC", "2016-12-31T23:59:59Z", 1483228799, nullptr},
      {"second 61", "UTC", "2016-12-31T23:59:61Z", -1, "expected ISO 8601"},
      {"second 60 of a day that is not", "UTC", "2016-12-32T23:59:60Z", -1, "expected ISO 8601"},
      {"seconds past 64 bits", "UTC", "@99999999999999999999", -1, "out of range"},
      {"seconds before 64 bits", "UTC", "@-99999999999999999999", -1, "out of range"},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    std::string error;
    const auto got = cli::parseTime(c.text, kNow, &error);
    if (c.want >= 0) {
      EXPECT_EQ(got.value_or(-1), c.want) << "case " << c.name << " (" << error << ")";
      continue;
    }
    EXPECT_FALSE(got) << "case " << c.name << ": want an error, got " << got.value_or(0);
    EXPECT_NE(error.find(c.text), std::string::npos)
        << "case " << c.name << ": error names the input: " << error;
    std::string parts = c.errorParts;
    for (std::size_t from = 0; from <= parts.size();) {
      const std::size_t bar = std::min(parts.find('|', from), parts.size());
      const std::string part = parts.substr(from, bar - from);
      EXPECT_NE(error.find(part), std::string::npos)
          << "case " << c.name << ": want \"" << part << "\" in \"" << error << "\"";
      from = bar + 1;
    }
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
