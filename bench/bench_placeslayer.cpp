// The places layer: one frame of home, DX, both paths and five city clocks over the classic
// window's client area, and one hover text (the nearest-city scan dominates it).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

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

void BM_HoverText(benchmark::State& state) {
  ensureApplication();
  const QDateTime when = QDateTime::fromSecsSinceEpoch(1'798'000'000, Qt::UTC);
  (void)places::CityTable::shipped();
  (void)places::ZoneMap::shipped();
  for (auto _ : state) benchmark::DoNotOptimize(clockface::hoverText({48.86, 2.35}, when));
}
BENCHMARK(BM_HoverText)->Unit(benchmark::kMicrosecond);

}  // namespace
