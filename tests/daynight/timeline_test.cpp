#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "daynight/daynight.h"

namespace {

// Sets TZ for one test and puts the caller's setting back afterwards.
class TimeLine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ASSERT_TRUE(std::filesystem::is_directory("/usr/share/zoneinfo"))
        << "no zoneinfo database (package tzdata)";
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The line for now in the current zone, written into an 80-character buffer that lies inside a larger
// block of guard bytes; fails if anything past the 80 characters was written.
std::string lineFor(std::int64_t now) {
  constexpr char kGuard = '\x5a';
  std::array<char, 80 + 32> block;
  block.fill(kGuard);
  clockstate s{};
  s.now = now;
  updtext(block.data(), &s);
  for (std::size_t i = 80; i < block.size(); ++i) EXPECT_EQ(block[i], kGuard) << "byte " << i << " written";
  EXPECT_NE(std::memchr(block.data(), '\0', 80), nullptr) << "no NUL within the 80 characters";
  return std::string(block.data(), strnlen(block.data(), 80));
}

TEST_F(TimeLine, LocalAndUtcHalvesInRealZones) {
  struct Case {
    const char* tz;
    std::int64_t now;  // seconds since 1970 (the UTC half of want spells it out)
    const char* want;
  };
  const Case cases[] = {
      // Daylight saving: both sides of the spring and autumn changes.
      {"America/New_York", 699649509, "14:05:09 EST Tue 03 Mar 92     19:05:09 UTC Tue 03 Mar 92"},
      {"America/New_York", 1772953199, "01:59:59 EST Sun 08 Mar 26     06:59:59 UTC Sun 08 Mar 26"},
      {"America/New_York", 1772953200, "03:00:00 EDT Sun 08 Mar 26     07:00:00 UTC Sun 08 Mar 26"},
      {"America/New_York", 1793512799, "01:59:59 EDT Sun 01 Nov 26     05:59:59 UTC Sun 01 Nov 26"},
      {"America/New_York", 1793512800, "01:00:00 EST Sun 01 Nov 26     06:00:00 UTC Sun 01 Nov 26"},
      // Behind UTC across a New Year: weekday, day, month and year all differ.
      {"America/New_York", 978325199, "23:59:59 EST Sun 31 Dec 00     04:59:59 UTC Mon 01 Jan 01"},
      // Half-hour offset, past local midnight.
      {"Asia/Kolkata", 1797965100, "00:15:00 IST Wed 23 Dec 26     18:45:00 UTC Tue 22 Dec 26"},
      // Half-hour standard offset, and a daylight-saving shift of only 30 minutes.
      {"Australia/Lord_Howe", 1781481600, "10:30:00 +1030 Mon 15 Jun 26     00:00:00 UTC Mon 15 Jun 26"},
      {"Australia/Lord_Howe", 1797904800, "13:00:00 +11 Tue 22 Dec 26     02:00:00 UTC Tue 22 Dec 26"},
      // UTC+14: a day ahead of UTC over New Year.
      {"Pacific/Kiritimati", 1798711200, "00:00:00 +14 Fri 01 Jan 27     10:00:00 UTC Thu 31 Dec 26"},
      // Zero padding and the two-digit year.
      {"UTC", 946685100, "00:05:00 UTC Sat 01 Jan 00     00:05:00 UTC Sat 01 Jan 00"},
      // Past the end of 32-bit seconds (2038-01-19 03:14:08 UTC is 2^31).
      {"UTC", 2147483648, "03:14:08 UTC Tue 19 Jan 38     03:14:08 UTC Tue 19 Jan 38"},
      {"UTC", 2214129600, "12:00:00 UTC Wed 29 Feb 40     12:00:00 UTC Wed 29 Feb 40"},
  };
  for (const Case& c : cases) {
    useZone(c.tz);
    EXPECT_EQ(lineFor(c.now), c.want) << "TZ=" << c.tz << " now=" << c.now;
  }
}

TEST_F(TimeLine, LongZoneNameIsCutAt79Characters) {
  // 30-letter abbreviation, three hours behind UTC, no daylight saving.
  useZone("ABCDEFGHIJKLMNOPQRSTUVWXYZABCD3");
  const std::string full =
      "16:05:09 ABCDEFGHIJKLMNOPQRSTUVWXYZABCD Tue 03 Mar 92     19:05:09 UTC Tue 03 Mar 92";
  const std::string got = lineFor(699649509);
  EXPECT_EQ(got.size(), 79u);
  EXPECT_EQ(got, full.substr(0, 79));
}

}  // namespace
