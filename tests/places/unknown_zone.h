// A zone map holding a land zone that no tz database knows: what a system whose tzdata is older
// than the built-in map (one before America/Coyhaique or Europe/Kyiv) sees for the zones added
// since. It is the shipped map with "Europe/Madrid" renamed in place to "Europe/Madriq".
#pragma once

#include <QByteArray>
#include <QResource>
#include <QString>
#include <optional>

#include "places/zones.h"

namespace testzones {

inline constexpr char kUnknownZone[] = "Europe/Madriq";

// The map; nullopt (with why in *error) when the shipped map has no "Europe/Madrid" to rename.
inline std::optional<places::ZoneMap> mapWithAnUnknownZone(QString* error) {
  // The map reads these bytes in place, so they live as long as the test process.
  static const QByteArray bytes = [] {
    QResource resource(QStringLiteral(":/places/zones.bin"));
    QByteArray b(reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size()));
    const qsizetype at = b.indexOf(QByteArray("Europe/Madrid", 14));
    if (at <= 0) return QByteArray();
    b[at + 12] = 'q';
    return b;
  }();
  if (bytes.isEmpty()) {
    *error = QStringLiteral("no Europe/Madrid in the shipped zone map");
    return std::nullopt;
  }
  return places::ZoneMap::fromBytes(bytes, error);
}

}  // namespace testzones
