#include "places/place.h"

#include <QRegularExpression>
#include <cmath>

namespace places {

PlaceParse parsePlace(QStringView text, const CityTable& cities) {
  const QStringView trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {std::nullopt, QStringLiteral("empty place: give LAT,LON or a city name")};
  static const QRegularExpression coordinates(
      QStringLiteral(R"(^([+-]?(?:\d+\.?\d*|\.\d+))\s*,\s*([+-]?(?:\d+\.?\d*|\.\d+))$)"));
  if (const auto m = coordinates.match(trimmed); m.hasMatch()) {
    // The pattern admits only plain decimals, so toDouble cannot fail; the C locale's point.
    const double lat = m.capturedView(1).toDouble();
    const double lon = m.capturedView(2).toDouble();
    if (!(std::abs(lat) <= 90.0))
      return {std::nullopt, QStringLiteral("latitude %1 is not in [-90, 90]").arg(m.capturedView(1))};
    if (!(std::abs(lon) <= 180.0))
      return {std::nullopt, QStringLiteral("longitude %1 is not in [-180, 180]").arg(m.capturedView(2))};
    return {Place{lat, lon, nullptr}, {}};
  }
  const CityMatch match = cities.find(trimmed);
  if (!match.city) return {std::nullopt, match.error};
  return {Place{match.city->lat, match.city->lon, match.city}, {}};
}

}  // namespace places
