// The accurate sky: the twilight class raster at the window's and a large size, and the parts
// of one facts query (the places of the Sun and the Moon, the day's events) and the whole query.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstddef>
#include <vector>

#include "clockface/skylayer.h"
#include "sky/sky.h"
#include "skyfacts/facts.h"

namespace {

constexpr double kEquinox = 1773964800;  // 2026-03-20 00:00:00 UTC
constexpr sky::Geo kBerlin = {52.52, 13.405};

void BM_FillLight(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const sky::Geo sub = sky::subSolarPoint(kEquinox);
  std::vector<sky::Light> raster(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sky::fillLight(sub, w, h, raster));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_FillLight)->Args({640, 320})->Args({1920, 960})->Unit(benchmark::kMicrosecond);

// The window's twilight redraw every 10 s: the classes for the new sub-solar point and the
// pixels whose class changed; the counter is the pixels written per update.
void BM_TwilightUpdate(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  clockface::TwilightPicture picture;
  if (!picture.resize(w, h, clockface::Look::Colour)) state.SkipWithError("no picture");
  double t = kEquinox;
  picture.update(sky::subSolarPoint(t));
  const sky::Geo first = sky::subSolarPoint(t);
  long written = 0;
  for (auto _ : state) {
    // The sub-solar point moves 0.0417 degrees west in 10 s; computed outside the loop's
    // timing so that only the redraw is measured (BM_SubSolarPoint times it).
    t += 10;
    const sky::Geo sub = {first.lat, first.lon - (t - kEquinox) * 360.0 / 86400.0};
    written += picture.update(sub);
  }
  state.counters["pixels_per_update"] =
      benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TwilightUpdate)->Args({640, 320})->Args({1920, 960})->Unit(benchmark::kMicrosecond);

// The same without keeping the picture: a fresh one drawn whole for every update.
void BM_TwilightFreshPicture(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const sky::Geo first = sky::subSolarPoint(kEquinox);
  double t = kEquinox;
  for (auto _ : state) {
    t += 10;
    clockface::TwilightPicture picture;
    benchmark::DoNotOptimize(picture.resize(w, h, clockface::Look::Colour));
    benchmark::DoNotOptimize(picture.update({first.lat, first.lon - (t - kEquinox) * 360.0 / 86400.0}));
  }
}
BENCHMARK(BM_TwilightFreshPicture)->Args({640, 320})->Args({1920, 960})->Unit(benchmark::kMicrosecond);

// The simple alternative to the incremental update, for comparison: the picture kept, but every
// pixel rewritten in its class's tone each time (the coastline left out: same per-pixel work).
void BM_TwilightRewriteAll(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<sky::Light> classes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  QImage image(w, h, QImage::Format_RGB32);
  const sky::Geo first = sky::subSolarPoint(kEquinox);
  double t = kEquinox;
  for (auto _ : state) {
    t += 10;
    sky::fillLight({first.lat, first.lon - (t - kEquinox) * 360.0 / 86400.0}, w, h, classes);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      const sky::Light* c = classes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
      for (int x = 0; x < w; ++x) {
        const int g = sky::pgmValue(c[x]);
        row[x] = qRgb(g, g, g);
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwilightRewriteAll)->Args({640, 320})->Args({1920, 960})->Unit(benchmark::kMicrosecond);

// What the clock needs for the twilight layer every 10 s: the sub-solar point, then the raster.
void BM_SubSolarPoint(benchmark::State& state) {
  double t = kEquinox;
  for (auto _ : state) benchmark::DoNotOptimize(sky::subSolarPoint(t += 10));
}
BENCHMARK(BM_SubSolarPoint)->Unit(benchmark::kMicrosecond);

void BM_SunAndMoon(benchmark::State& state) {
  double t = kEquinox;
  for (auto _ : state) {
    t += 10;
    benchmark::DoNotOptimize(sky::sunPlace(t));
    benchmark::DoNotOptimize(sky::sunHorizontal(t, kBerlin));
    benchmark::DoNotOptimize(sky::moonPlace(t));
    benchmark::DoNotOptimize(sky::moonHorizontal(t, kBerlin));
    benchmark::DoNotOptimize(sky::moonPhase(t));
  }
}
BENCHMARK(BM_SunAndMoon)->Unit(benchmark::kMicrosecond);

void BM_DayEvents(benchmark::State& state) {
  const sky::Geo place = {static_cast<double>(state.range(0)) / 10.0, 13.405};
  double t = kEquinox;
  for (auto _ : state) benchmark::DoNotOptimize(sky::dayEvents(t += 3600, place));
}
BENCHMARK(BM_DayEvents)->Arg(525)->Arg(890)->Unit(benchmark::kMillisecond);

// One umbrixwin-sky query, as the program makes it, with its JSON.
void BM_FactsQuery(benchmark::State& state) {
  std::int64_t t = 1782043200;  // 2026-06-21T12:00:00Z
  for (auto _ : state) {
    const skyfacts::Facts f = skyfacts::factsFor({.place = kBerlin, .when = t += 3600, .json = true});
    benchmark::DoNotOptimize(skyfacts::toJson(f));
  }
}
BENCHMARK(BM_FactsQuery)->Unit(benchmark::kMillisecond);

}  // namespace
