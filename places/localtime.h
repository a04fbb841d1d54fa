// Local time of an IANA time zone at an instant, from the system's tz database (QTimeZone).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace places {

struct ZoneTime {
  QString zone;          // IANA name, as asked for
  QString abbreviation;  // e.g. "CEST", or "+02" where the database has no letters
  int utcOffsetS = 0;    // local time minus UTC, seconds (daylight saving included)
  bool daylightTime = false;
  QDateTime local;  // the instant in that zone
};

// The local time of zone at instant.
//   zone     IANA name such as "Europe/Berlin" or "Etc/GMT-2"
//   instant  any valid QDateTime (its own zone does not matter, only the instant)
// Returns nullopt when the system's tz database does not know the zone or the instant is
// invalid.
std::optional<ZoneTime> zoneTime(QStringView zone, const QDateTime& instant);

// ISO 8601 local time with a numeric offset, to the second: "2026-06-21T14:00:00+02:00"
// ("+00:00" rather than "Z" at offset 0, so that a reader always finds the offset). An offset
// that is not whole minutes (Africa/Monrovia's -00:44:30 until 1972) is written with its
// seconds, "1970-06-01T11:15:30-00:44:30", so that the text still names the instant.
QString isoLocalTime(const ZoneTime& t);

// Whether the system's tz database has changed since the last call, and if so makes Qt read
// every zone afresh; true then. Qt reads a zone's file once and keeps what it read for the
// life of the process, so without this a clock running across a tzdata upgrade (or a zone
// re-made with zic) would show the old rules, and a zone the old data lacked as unknown, until
// a restart, while its band (the C library) and date follow at once.
//   zones  IANA names whose files are watched, besides the database's folder, which every
//          tzdata upgrade changes
// A file's identity is compared: device, inode, size, modification and change times, or that
// it is missing. A name not seen before is only recorded, as is everything on the first call.
// One stat for each name and one for the folder: call it about once a minute, not every tick.
bool refreshZoneData(std::span<const QString> zones);

}  // namespace places
