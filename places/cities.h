// GeoNames cities (the shipped data/cities.tsv, written by tools/places/cities.mjs): lookup by
// name and nearest city to a point.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace places {

struct City {
  QString name;     // GeoNames' name, UTF-8 as written there (may have accents)
  QString ascii;    // its plain ASCII spelling
  QString country;  // ISO 3166-1 alpha-2 code, upper case
  double lat = 0;   // degrees north, WGS84
  double lon = 0;   // degrees east
  int64_t population = 0;
};

// A name folded for matching: accents dropped (compatibility decomposition without the
// combining marks), case folded, runs of white space made one space, ends trimmed.
QString foldName(QStringView name);

// The outcome of a city lookup: the city, or a one-line message naming what was not found
// and the closest names.
struct CityMatch {
  const City* city = nullptr;  // points into the table
  QString error;
};

class CityTable {
 public:
  // A table from the text of a cities file (a header line, then name, asciiname, country,
  // latitude, longitude, population, tab-separated), in that order; nullopt with a reason in
  // *error when a line is malformed. Row order breaks ties of population.
  static std::optional<CityTable> fromTsv(QByteArrayView text, QString* error);

  // The shipped table, built into the program. Read on first use.
  static const CityTable& shipped();

  // The city a query names.
  //   query  "Name" or "Name,CC" (CC an ISO country code, any case; spaces around the comma
  //          allowed), compared with foldName against each city's name and ASCII name
  // Returns the most populous city matching; otherwise an error such as
  //   no city named "Pariss" (closest: Paris,FR, Parit,MY, Paris,US)
  // (closest: fewer edits away than the longer of the two names has letters; none for a query
  // more than twice as long as the longest name; a query of more than 256 UTF-16 units, or four
  // times the longest name, is not even folded: it names none). An empty query is an error too.
  CityMatch find(QStringView query) const;

  // The city nearest to a point, measured along the WGS84 geodesic.
  //   lat, lon      degrees
  //   withinMetres  largest distance to accept
  // Returns nullptr when no city is that close; *distanceM (if given) receives the distance.
  const City* nearest(double lat, double lon, double withinMetres, double* distanceM = nullptr) const;

  const std::vector<City>& cities() const { return cities_; }

 private:
  CityTable() = default;
  static constexpr uint32_t kNone = UINT32_MAX;
  // Of rows (in table order), the most populous one in country (any country when empty), the
  // earlier row among equals; kNone when none is in that country.
  uint32_t mostPopulous(const std::vector<uint32_t>& rows, const QString& country) const;
  // Up to `count` display names ("Name,CC") of the cities whose folded names are closest to
  // folded (edit distance), the more populous first among equals; restricted to country
  // when it is not empty.
  QStringList closestNames(const QString& folded, const QString& country, int count) const;

  std::vector<City> cities_;
  QHash<QString, std::vector<uint32_t>> byName_;  // folded name or ASCII name -> rows, table order
  qsizetype longestKey_ = 0;                      // UTF-16 units of the longest key of byName_
};

}  // namespace places
