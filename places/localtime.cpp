#include "places/localtime.h"

#include <QTimeZone>
#include <cstdlib>

namespace places {

std::optional<ZoneTime> zoneTime(QStringView zone, const QDateTime& instant) {
  // An empty id would give the system's own zone.
  if (zone.isEmpty()) return std::nullopt;
  const QTimeZone tz(zone.toLatin1());
  if (!tz.isValid() || !instant.isValid()) return std::nullopt;
  ZoneTime t;
  t.zone = zone.toString();
  t.local = instant.toTimeZone(tz);
  t.utcOffsetS = tz.offsetFromUtc(instant);
  t.abbreviation = tz.abbreviation(instant);
  t.daylightTime = tz.isDaylightTime(instant);
  return t;
}

QString isoLocalTime(const ZoneTime& t) {
  const int offset = std::abs(t.utcOffsetS);
  const QChar sign = t.utcOffsetS < 0 ? u'-' : u'+';
  QString iso = t.local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + sign +
                QStringLiteral("%1:%2")
                    .arg(offset / 3600, 2, 10, QChar(u'0'))
                    .arg(offset / 60 % 60, 2, 10, QChar(u'0'));
  // An offset cut to its minutes would move the instant the time names by its seconds.
  if (offset % 60 != 0) iso += QStringLiteral(":%1").arg(offset % 60, 2, 10, QChar(u'0'));
  return iso;
}

}  // namespace places
