#include "places/cities.h"

#include <GeographicLib/Geodesic.hpp>
#include <QResource>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <tuple>

namespace places {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// The longest query CityTable::find folds, UTF-16 units (four times the longest key when that is
// more): room for any name of the table with its accents decomposed and its spaces doubled (the
// shipped table's longest name has 39).
constexpr qsizetype kLongestQuery = 256;
// Mean Earth radius, metres: the cheap spherical distance that preselects candidates.
constexpr double kMeanRadiusM = 6371008.8;

bool parseDouble(QByteArrayView field, double* out) {
  const char* end = field.data() + field.size();
  auto [ptr, ec] = std::from_chars(field.data(), end, *out);
  return ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool parseInt(QByteArrayView field, int64_t* out) {
  const char* end = field.data() + field.size();
  auto [ptr, ec] = std::from_chars(field.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// Levenshtein distance of two strings in UTF-16 code units, giving up (returning limit + 1)
// once every path exceeds limit.
int editDistance(const QString& a, const QString& b, int limit) {
  if (std::abs(a.size() - b.size()) > limit) return limit + 1;
  std::vector<int> row(static_cast<size_t>(b.size()) + 1);
  for (size_t j = 0; j < row.size(); j++) row[j] = static_cast<int>(j);
  for (qsizetype i = 1; i <= a.size(); i++) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    int best = row[0];
    for (qsizetype j = 1; j <= b.size(); j++) {
      const auto uj = static_cast<size_t>(j);
      const int up = row[uj];
      row[uj] = std::min({up + 1, row[uj - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
      best = std::min(best, row[uj]);
    }
    if (best > limit) return limit + 1;
  }
  return row.back();
}

QString displayName(const City& c) {
  return c.name + u',' + c.country;
}

}  // namespace

QString foldName(QStringView name) {
  const QString decomposed = name.toString().normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  bool space = false;
  for (QChar ch : decomposed) {
    if (ch.category() == QChar::Mark_NonSpacing) continue;
    if (ch.isSpace()) {
      space = !out.isEmpty();
      continue;
    }
    if (space) out += u' ';
    space = false;
    out += ch;
  }
  return out.toCaseFolded();
}

std::optional<CityTable> CityTable::fromTsv(QByteArrayView text, QString* error) {
  CityTable table;
  qsizetype at = 0;
  int lineNo = 0;
  while (at < text.size()) {
    qsizetype end = text.indexOf('\n', at);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(at, end - at);
    at = end + 1;
    if (++lineNo == 1) continue;  // header
    if (line.isEmpty()) continue;
    std::array<QByteArrayView, 6> f;
    qsizetype from = 0;
    size_t n = 0;
    for (; n < f.size() && from <= line.size(); n++) {
      qsizetype tab = line.indexOf('\t', from);
      if (tab < 0) tab = line.size();
      f[n] = line.sliced(from, tab - from);
      from = tab + 1;
    }
    City c;
    if (n != f.size() || from <= line.size() || f[0].isEmpty() || f[2].size() != 2 ||
        !parseDouble(f[3], &c.lat) || !parseDouble(f[4], &c.lon) || !parseInt(f[5], &c.population) ||
        std::abs(c.lat) > 90 || std::abs(c.lon) > 180) {
      if (error) *error = QStringLiteral("cities table, line %1: malformed").arg(lineNo);
      return std::nullopt;
    }
    c.name = QString::fromUtf8(f[0]);
    c.ascii = QString::fromUtf8(f[1]);
    c.country = QString::fromLatin1(f[2]).toUpper();
    table.cities_.push_back(std::move(c));
  }
  for (uint32_t row = 0; row < table.cities_.size(); row++) {
    const City& c = table.cities_[row];
    const QString name = foldName(c.name);
    const QString ascii = foldName(c.ascii);
    table.byName_[name].push_back(row);
    if (ascii != name) table.byName_[ascii].push_back(row);
    table.longestKey_ = std::max({table.longestKey_, name.size(), ascii.size()});
  }
  return table;
}

const CityTable& CityTable::shipped() {
  static const CityTable table = [] {
    QResource resource(QStringLiteral(":/places/cities.tsv"));
    QString error = QStringLiteral("missing");
    std::optional<CityTable> t;
    if (resource.isValid()) {
      const QByteArray bytes = resource.uncompressedData();
      t = fromTsv(bytes, &error);
    }
    if (!t) qFatal("places: the built-in cities table is unusable: %s", qPrintable(error));
    return std::move(*t);
  }();
  return table;
}

CityMatch CityTable::find(QStringView query) const {
  QStringView name = query.trimmed();
  QString country;
  const qsizetype comma = name.lastIndexOf(u',');
  if (comma >= 0) {
    const QStringView code = name.sliced(comma + 1).trimmed();
    if (code.size() == 2 && code[0].isLetter() && code[1].isLetter() && code[0].unicode() < 128 &&
        code[1].unicode() < 128) {
      country = code.toString().toUpper();
      name = name.first(comma).trimmed();
    }
  }
  const auto notFound = [&] {
    return country.isEmpty() ? QStringLiteral("no city named \"%1\"").arg(name)
                             : QStringLiteral("no city named \"%1\" in %2").arg(name).arg(country);
  };
  // Folding costs the square of the length (Qt's decomposition moves the rest of the text for
  // each letter that decomposes): a name far longer than every key names none, and is not folded.
  if (name.size() > std::max<qsizetype>(kLongestQuery, 4 * longestKey_)) return {nullptr, notFound()};
  const QString folded = foldName(name);
  if (folded.isEmpty()) return {nullptr, QStringLiteral("no city name given")};
  if (auto it = byName_.constFind(folded); it != byName_.cend()) {
    if (const uint32_t best = mostPopulous(*it, country); best != kNone) return {&cities_[best], {}};
  }
  const QString what = notFound();
  const QStringList closest = closestNames(folded, country, 3);
  if (closest.isEmpty()) return {nullptr, what};
  return {nullptr, what + QStringLiteral(" (closest: ") + closest.join(QStringLiteral(", ")) + u')'};
}

uint32_t CityTable::mostPopulous(const std::vector<uint32_t>& rows, const QString& country) const {
  uint32_t best = kNone;
  for (uint32_t row : rows) {
    if (!country.isEmpty() && cities_[row].country != country) continue;
    if (best == kNone || cities_[row].population > cities_[best].population) best = row;
  }
  return best;
}

QStringList CityTable::closestNames(const QString& folded, const QString& country, int count) const {
  // (distance, row) of the best candidates so far, sorted; a key's candidate is its most
  // populous city in the country asked for.
  std::vector<std::pair<int, uint32_t>> best;
  // Against a query over twice the longest name, every name is more than half the query's
  // letters away: none is close, and the edit distances would cost the query's length times
  // the table's size (minutes for a profile value of a megabyte).
  if (folded.size() > 2 * longestKey_) return {};
  int limit = std::max<int>(3, static_cast<int>(folded.size()));
  for (auto it = byName_.cbegin(); it != byName_.cend(); ++it) {
    const uint32_t row = mostPopulous(it.value(), country);
    if (row == kNone) continue;
    const int d = editDistance(folded, it.key(), limit);
    // A name that takes as many edits as the longer of the two has letters is a rewrite of every
    // letter, no closer than any other name of its length ("Москва" is not close to "Lagos").
    if (d > limit || d >= std::max(folded.size(), it.key().size())) continue;
    if (std::any_of(best.begin(), best.end(), [row](auto& b) { return b.second == row; })) {
      for (auto& b : best)
        if (b.second == row) b.first = std::min(b.first, d);
    } else {
      best.emplace_back(d, row);
    }
    std::sort(best.begin(), best.end());
    if (best.size() > static_cast<size_t>(count)) best.resize(static_cast<size_t>(count));
    if (best.size() == static_cast<size_t>(count)) limit = best.back().first;
  }
  QStringList names;
  for (const auto& b : best) names << displayName(cities_[b.second]);
  return names;
}

const City* CityTable::nearest(double lat, double lon, double withinMetres, double* distanceM) const {
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  // The spherical distance is within 0.6 % of the geodesic one; preselect with a margin.
  const double sphereLimit = withinMetres * 1.01 + 1000.0;
  const double cosLat = std::cos(lat * kDegToRad);
  const City* found = nullptr;
  double bestM = withinMetres;
  for (const City& c : cities_) {
    const double dLat = (c.lat - lat) * kDegToRad;
    const double dLon = (c.lon - lon) * kDegToRad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     cosLat * std::cos(c.lat * kDegToRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    if (2 * kMeanRadiusM * std::asin(std::min(1.0, std::sqrt(h))) > sphereLimit) continue;
    double s12 = 0;
    wgs84.Inverse(lat, lon, c.lat, c.lon, s12);
    if (s12 <= bestM) {
      bestM = s12;
      found = &c;
    }
  }
  if (found && distanceM) *distanceM = bestM;
  return found;
}

}  // namespace places
