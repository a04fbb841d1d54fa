#include "places/localtime.h"

#include <sys/stat.h>

#include <QTimeZone>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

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

namespace {

// Where Qt (and the C library) find the zone files on Linux.
constexpr const char* kZoneFolder = "/usr/share/zoneinfo";

// Qt 6 keeps the zones it has read in a least-recently-used cache of 100 entries, one for each
// id asked for, valid or not, and has no call to empty it: asking for more ids that it has
// never seen pushes every entry out. A few milliseconds in all (unknown ids are failed opens).
constexpr int kForgetIds = 256;

// What identifies a file's content without reading it; all zero with the errno of a file that
// cannot be found.
using FileIdentity = std::tuple<dev_t, ino_t, off_t, long, long, long, long, int>;

FileIdentity identityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {0, 0, 0, 0, 0, 0, 0, errno};
  return {st.st_dev,          st.st_ino,         st.st_size,         st.st_mtim.tv_sec,
          st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec, 0};
}

void forgetQtZones() {
  static int generation = 0;  // ids already in the cache would not push anything out
  ++generation;
  const QByteArray prefix = "UmbrixWin-forget-" + QByteArray::number(generation) + "-";
  for (int i = 0; i < kForgetIds; ++i) (void)QTimeZone(prefix + QByteArray::number(i));
}

}  // namespace

bool refreshZoneData(std::span<const QString> zones) {
  static std::mutex mutex;
  static std::map<std::string, FileIdentity> seen;  // path: identity at the last call
  const std::lock_guard lock(mutex);
  bool changed = false;
  const auto check = [&](const std::string& path) {
    const FileIdentity now = identityOf(path);
    const auto [it, added] = seen.try_emplace(path, now);
    if (!added && it->second != now) {
      it->second = now;
      changed = true;
    }
  };
  check(kZoneFolder);
  for (const QString& zone : zones)
    if (!zone.isEmpty()) check(std::string(kZoneFolder) + "/" + zone.toStdString());
  if (changed) forgetQtZones();
  return changed;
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
