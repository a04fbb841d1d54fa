/*
 * Checks that a zone name and a UTC instant give the right local time, and that changed zone files
 * are picked up. The first test runs a table through zoneTime and passes each result on to
 * isoLocalTime; the second expects no result for an unknown zone or an invalid instant. The last
 * builds its own zone files, and there order matters: install the files, call refreshZoneData,
 * then look up the zones.
 */
#include "places/localtime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <array>
#include <cstdio>

using places::zoneTime;

TEST(ZoneTime, OffsetAbbreviationAndDaylightSaving) {
  struct Case {
    const char* zone;
    const char* utc;  // ISO 8601 instant
    // Seconds east of UTC, negative to the west: St John's at -03:30 is -(3 * 3600 + 30 * 60) =
    // -12600.
    int offsetS;
    const char* abbreviation;
    bool dst;
    // Local time followed by its offset. The date can differ from the UTC one: 03:30Z on 4 July
    // less four hours is 23:30 on 3 July in New York.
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
    // The trailing Z makes Qt read the text as UTC; without it the instant would depend on the
    // machine's own zone.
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
  // Berlin is a known zone, so only the invalid instant can cause the refusal.
  EXPECT_FALSE(zoneTime(u"Europe/Berlin", QDateTime()));
}

// A zone file replaced under a running program, as a tzdata upgrade replaces it, and one that
// appears: after refreshZoneData the new rules hold. The files are the test's own, reached
// from the zone folder by a relative name, as Qt and the C library both find them.
TEST(ZoneTime, FollowsZoneFilesReplacedOrAdded) {
  // Links are resolved here and for the temporary folder below, because each ".." in the relative
  // name climbs the real directory tree.
  const QString folder = QDir(QStringLiteral("/usr/share/zoneinfo")).canonicalPath();
  if (folder.isEmpty() || !QFile::exists(folder + QStringLiteral("/Asia/Tokyo")) ||
      !QFile::exists(folder + QStringLiteral("/Europe/Berlin")))
    GTEST_SKIP() << "no tz database";
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString here = QDir(folder).relativeFilePath(QDir(dir.path()).canonicalPath());
  const QString changed = here + QStringLiteral("/Changed"), added = here + QStringLiteral("/Added");
  const std::array<QString, 2> watched = {changed, added};
  // Replaced in one step, as dpkg and zic replace a zone file.
  const auto install = [&](const QString& from, const QString& name) {
    const QString temporary = dir.filePath(QStringLiteral("new"));
    // QFile::copy does not overwrite, so a leftover file would make it fail.
    QFile::remove(temporary);
    ASSERT_TRUE(QFile::copy(folder + u'/' + from, temporary));
    // std::rename replaces an existing target on POSIX, which QFile::rename refuses to do.
    ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(),
                          QFile::encodeName(dir.filePath(name)).constData()),
              0);
  };
  install(QStringLiteral("Asia/Tokyo"), QStringLiteral("Changed"));
  const QDateTime winter = QDateTime::fromSecsSinceEpoch(1798000000, QTimeZone::utc());  // 2026-12-23

  places::refreshZoneData(watched);
  ASSERT_TRUE(zoneTime(changed, winter));
  EXPECT_EQ(zoneTime(changed, winter)->abbreviation.toStdString(), "JST");
  // This lookup fails before the file exists; the same name must succeed after the refresh below.
  EXPECT_FALSE(zoneTime(added, winter));
  EXPECT_FALSE(places::refreshZoneData(watched)) << "nothing changed";

  // Both changes come before one refresh, so a single true result covers them.
  install(QStringLiteral("Europe/Berlin"), QStringLiteral("Changed"));
  install(QStringLiteral("Asia/Tokyo"), QStringLiteral("Added"));
  EXPECT_TRUE(places::refreshZoneData(watched));
  ASSERT_TRUE(zoneTime(changed, winter));
  // Berlin's winter offset; the replaced Tokyo rules would still give 9 * 3600 = 32400.
  EXPECT_EQ(zoneTime(changed, winter)->utcOffsetS, 3600);
  EXPECT_EQ(zoneTime(changed, winter)->abbreviation.toStdString(), "CET");
  ASSERT_TRUE(zoneTime(added, winter)) << "a zone the old data lacked";
  EXPECT_EQ(zoneTime(added, winter)->utcOffsetS, 32400);
  EXPECT_FALSE(places::refreshZoneData(watched)) << "once for each change";
}
