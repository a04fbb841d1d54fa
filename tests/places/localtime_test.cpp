#include "places/localtime.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using places::zoneTime;

TEST(ZoneTime, OffsetAbbreviationAndDaylightSaving) {
  struct Case {
    const char* zone;
    const char* utc;  // ISO 8601 instant
    int offsetS;
    const char* abbreviation;
    bool dst;
    const char* iso;
  } cases[] = {
      {"Europe/Berlin", "2026-06-21T12:00:00Z", 7200, "CEST", true, "2026-06-21T14:00:00+02:00"},
      {"Europe/Berlin", "2026-12-21T12:00:00Z", 3600, "CET", false, "2026-12-21T13:00:00+01:00"},
      {"America/New_York", "2026-07-04T03:30:00Z", -14400, "EDT", true, "2026-07-03T23:30:00-04:00"},
      {"Asia/Kolkata", "2026-01-01T00:00:00Z", 19800, "IST", false, "2026-01-01T05:30:00+05:30"},
      {"America/St_Johns", "2026-01-15T12:00:00Z", -12600, "NST", false, "2026-01-15T08:30:00-03:30"},
      {"Australia/Sydney", "2026-01-15T12:00:00Z", 39600, "AEDT", true, "2026-01-15T23:00:00+11:00"},
      // Nautical zones: N hours east is Etc/GMT-N.
      {"Etc/GMT-2", "2026-06-21T12:00:00Z", 7200, "+02", false, "2026-06-21T14:00:00+02:00"},
      {"Etc/GMT+10", "2026-06-21T12:00:00Z", -36000, "-10", false, "2026-06-21T02:00:00-10:00"},
      {"Etc/GMT", "2026-06-21T12:00:00Z", 0, "GMT", false, "2026-06-21T12:00:00+00:00"},
      // An offset of minutes and seconds keeps its seconds: -00:44 would name 11:59:30 UTC.
      {"Africa/Monrovia", "1970-06-01T12:00:00Z", -2670, "MMT", false, "1970-06-01T11:15:30-00:44:30"},
  };
  for (const auto& c : cases) {
    const QDateTime instant = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
    const auto t = zoneTime(QString::fromLatin1(c.zone), instant);
    ASSERT_TRUE(t) << c.zone;
    EXPECT_EQ(t->zone.toStdString(), c.zone);
    EXPECT_EQ(t->utcOffsetS, c.offsetS) << c.zone << " " << c.utc;
    EXPECT_EQ(t->abbreviation.toStdString(), c.abbreviation) << c.zone << " " << c.utc;
    EXPECT_EQ(t->daylightTime, c.dst) << c.zone << " " << c.utc;
    EXPECT_EQ(places::isoLocalTime(*t).toStdString(), c.iso) << c.zone << " " << c.utc;
  }
}

TEST(ZoneTime, UnknownZoneOrInstant) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1782000000, QTimeZone::utc());
  EXPECT_FALSE(zoneTime(u"Mars/Olympus_Mons", now));
  EXPECT_FALSE(zoneTime(u"", now));
  EXPECT_FALSE(zoneTime(u"Europe/Berlin", QDateTime()));
}
