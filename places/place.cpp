#include "places/place.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace places {

namespace {

// Whether text is made of what coordinates are written with (digits, signs, points, commas,
// spaces, degree and minute marks, hemisphere letters) and has a digit: "52,5,13,4" (a decimal
// comma), "52.5N,13.4E", "1e3,5". No city's name is written so.
bool looksLikeCoordinates(QStringView text) {
  bool digit = false;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9') {
      digit = true;
      continue;
    }
    if (!QStringView(u"+-.,'\"°′″NSEWnsew").contains(ch) && !ch.isSpace()) return false;
  }
  return digit;
}

}  // namespace

PlaceParse parsePlace(QStringView text, const CityTable& cities) {
  const QStringView trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {std::nullopt, QStringLiteral("empty place: give LAT,LON or a city name")};
  // Possessive repeats (++, *+): a number has one way to match, so a long run of digits that is
  // no pair is refused in one pass, not after trying every split of its digits (minutes for a
  // profile value of a few hundred kilobytes).
  static const QRegularExpression coordinates(
      QStringLiteral(R"(^([+-]?(?:\d++(?:\.\d*+)?|\.\d++))\s*+,\s*+([+-]?(?:\d++(?:\.\d*+)?|\.\d++))$)"));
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
  // Meant as coordinates: the names closest to it would be no help ("Sector 4", "Lyon 03").
  if (!match.city && looksLikeCoordinates(trimmed))
    return {std::nullopt, QStringLiteral("no city named \"%1\", and not LAT,LON: two decimal numbers with a "
                                         "point, south and west negative (e.g. -33.92,18.42)")
                              .arg(trimmed)};
  if (!match.city) return {std::nullopt, match.error};
  return {Place{match.city->lat, match.city->lon, match.city}, {}};
}

CityListParse parseCityList(QStringView text, const CityTable& cities) {
  static const QRegularExpression countryCode(QStringLiteral("^[A-Z]{2}$"));
  // The queries, each "Name" or "Name,CC".
  QStringList queries;
  for (const QStringView item : text.split(u',')) {
    const QString word = item.trimmed().toString();
    if (word.isEmpty()) return {{}, QStringLiteral("empty city name in the list \"%1\"").arg(text)};
    if (countryCode.match(word).hasMatch()) {
      if (queries.isEmpty() || queries.back().contains(u','))
        return {{}, QStringLiteral("country code %1 has no city name before it").arg(word)};
      queries.back() += u',' + word;
      continue;
    }
    queries.push_back(word);
  }
  CityListParse out;
  for (const QString& q : queries) {
    const CityMatch match = cities.find(q);
    if (!match.city) return {{}, match.error};
    const auto same = [&](const City& c) {
      return c.name == match.city->name && c.country == match.city->country && c.lat == match.city->lat &&
             c.lon == match.city->lon;
    };
    if (std::none_of(out.cities.begin(), out.cities.end(), same)) out.cities.push_back(*match.city);
  }
  return out;
}

}  // namespace places
