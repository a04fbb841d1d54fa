// The places layer: one frame of home, DX, both paths and five city clocks over the classic
// window's client area; one frame with a hundred city clocks over a window-sized map (the
// labels' font grows with the map); and one hover text (the nearest-city scan dominates it).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "clockface/placeslayer.h"

namespace {

// Fonts need the application object; offscreen unless a platform is chosen.
void ensureApplication() {
  if (QGuiApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_placeslayer";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

clockface::PlacesScene scene() {
  clockface::PlacesScene s;
  s.home = clockface::Marker{{35.68, 139.69}, QStringLiteral("Tokyo")};
  s.dx = clockface::Marker{{34.05, -118.24}, QStringLiteral("Los Angeles")};
  s.greatCircle = true;
  for (const char* q : {"London", "Amsterdam,NL", "Rotterdam,NL", "Cairo", "Sydney"})
    s.cities.push_back(*places::CityTable::shipped().find(QString::fromLatin1(q)).city);
  return s;
}

void BM_DrawPlaces(benchmark::State& state) {
  ensureApplication();
  const auto look = state.range(0) ? clockface::Look::TwoColour : clockface::Look::Colour;
  const clockface::PlacesScene s = scene();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1'798'000'000, Qt::UTC);
  QImage img(640, 345, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (auto _ : state) {
    clockface::drawPlaces(img, QRect(0, 0, 640, 320), s, when, look);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawPlaces)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Home, DX, both paths and the hundred most populous cities over a map of the given width and
// height (a full-screen window's map area): the city clocks a 4K screen shows on a map update.
// 1840 and 1990 rows lie either side of 1848, where the labels' font (11 px per 320 rows)
// reaches 64 px: past that Qt's raster engine fills each glyph as a path, not from its cache.
void BM_DrawManyPlaces(benchmark::State& state) {
  ensureApplication();
  clockface::PlacesScene s = scene();
  s.cities.clear();
  const std::vector<places::City>& all = places::CityTable::shipped().cities();
  s.cities.assign(all.begin(), all.begin() + std::min<std::size_t>(100, all.size()));
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1'798'000'000, Qt::UTC);
  const QRect map(0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  QImage img(map.size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  for (auto _ : state) {
    clockface::drawPlaces(img, map, s, when, clockface::Look::Colour);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawManyPlaces)
    ->Args({1920, 920})
    ->Args({3840, 1840})
    ->Args({3840, 1990})
    ->Unit(benchmark::kMillisecond);

void BM_HoverText(benchmark::State& state) {
  ensureApplication();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1'798'000'000, Qt::UTC);
  (void)places::CityTable::shipped();
  (void)places::ZoneMap::shipped();
  for (auto _ : state) benchmark::DoNotOptimize(clockface::hoverText({48.86, 2.35}, when));
}
BENCHMARK(BM_HoverText)->Unit(benchmark::kMicrosecond);

}  // namespace
