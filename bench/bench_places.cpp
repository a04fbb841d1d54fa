// Places: zone of a point (target: under 2 us a lookup), the shipped zones file's size
// (target: under 2 MB), city lookups and path facts.
#include <benchmark/benchmark.h>

#include <QResource>
#include <cmath>
#include <random>
#include <vector>

#include "places/cities.h"
#include "places/paths.h"
#include "places/zones.h"

namespace {

// Points uniform over the sphere, the same every run.
std::vector<places::GeoPoint> randomPoints(size_t n) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<places::GeoPoint> points(n);
  for (auto& p : points) p = {std::asin(2 * unit(random) - 1) * 57.29577951308232, 360 * unit(random) - 180};
  return points;
}

void BM_ZoneAt(benchmark::State& state) {
  const places::ZoneMap& map = places::ZoneMap::shipped();
  const auto points = randomPoints(4096);
  size_t k = 0;
  for (auto _ : state) {
    const auto& p = points[k++ & 4095];
    benchmark::DoNotOptimize(map.zoneAt(p.lat, p.lon));
  }
  state.counters["file_bytes"] = double(QResource(QStringLiteral(":/places/zones.bin")).size());
}
BENCHMARK(BM_ZoneAt);

// From nothing to the first answer: the shipped map checked and read once.
void BM_ZoneMapLoad(benchmark::State& state) {
  QResource resource(QStringLiteral(":/places/zones.bin"));
  const QByteArrayView bytes(resource.data(), static_cast<qsizetype>(resource.size()));
  for (auto _ : state) benchmark::DoNotOptimize(places::ZoneMap::fromBytes(bytes, nullptr));
}
BENCHMARK(BM_ZoneMapLoad)->Unit(benchmark::kMillisecond);

// The city table parsed and indexed: the wait before the first city lookup or hover.
void BM_CityTableLoad(benchmark::State& state) {
  const QByteArray tsv = QResource(QStringLiteral(":/places/cities.tsv")).uncompressedData();
  for (auto _ : state) benchmark::DoNotOptimize(places::CityTable::fromTsv(tsv, nullptr));
}
BENCHMARK(BM_CityTableLoad)->Unit(benchmark::kMillisecond);

void BM_CityFind(benchmark::State& state) {
  const places::CityTable& cities = places::CityTable::shipped();
  const QString queries[] = {QStringLiteral("Tokyo"), QStringLiteral("são paulo"),
                             QStringLiteral("Paris,US")};
  size_t k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cities.find(queries[k++ % 3]));
}
BENCHMARK(BM_CityFind);

// A name that is not there: the message with the closest names scans the whole table.
void BM_CityNotFound(benchmark::State& state) {
  const places::CityTable& cities = places::CityTable::shipped();
  for (auto _ : state) benchmark::DoNotOptimize(cities.find(u"Pariss"));
}
BENCHMARK(BM_CityNotFound)->Unit(benchmark::kMillisecond);

// The hover tooltip's nearest city within 100 km.
void BM_NearestCity(benchmark::State& state) {
  const places::CityTable& cities = places::CityTable::shipped();
  const auto points = randomPoints(256);
  size_t k = 0;
  for (auto _ : state) {
    const auto& p = points[k++ & 255];
    benchmark::DoNotOptimize(cities.nearest(p.lat, p.lon, 100e3));
  }
}
BENCHMARK(BM_NearestCity)->Unit(benchmark::kMicrosecond);

void BM_PathFacts(benchmark::State& state) {
  const auto points = randomPoints(4096);
  size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(places::pathFacts(points[k & 4095], points[(k + 1) & 4095]));
    k++;
  }
}
BENCHMARK(BM_PathFacts);

}  // namespace
