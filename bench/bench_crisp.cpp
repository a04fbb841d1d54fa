// The crisp map at wallpaper and 4K sizes: coastline from the polygons, lit region at the
// picture's own size. Targets: 1920 x 960 under 15 ms, 3840 x 1920 under 50 ms.
#include <benchmark/benchmark.h>

#include "bitmaps/bitmaps.h"
#include "bitmaps/coastlines.h"
#include "clockface/clockface.h"
#include "clockface/crispmap.h"
#include "daynight/daynight.h"
#include "sky/sky.h"

namespace {

constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

// One frame into an image made once, a different instant every iteration; range(2) fills
// the land. The polygons are decoded before timing (the program does that once).
void BM_CrispMap(benchmark::State& state) {
  QImage image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), QImage::Format_RGB32);
  const clockface::CrispOptions options{true, state.range(2) != 0};
  benchmark::DoNotOptimize(&bitmaps::coastlines());
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    clockface::drawCrispMap(image, when, options);
    benchmark::DoNotOptimize(image.constBits());
    when += 997;
  }
}
BENCHMARK(BM_CrispMap)
    ->Args({640, 320, 0})
    ->Args({1920, 960, 0})
    ->Args({1920, 960, 1})
    ->Args({3840, 1920, 0})
    ->Args({3840, 1920, 1})
    ->Unit(benchmark::kMillisecond);

// The same frames through a CrispMapper, which draws the coastline once for the size.
void BM_CrispMapper(benchmark::State& state) {
  QImage image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), QImage::Format_RGB32);
  clockface::CrispMapper mapper({true, state.range(2) != 0});
  std::int64_t when = kSolstice;
  mapper.draw(image, when);
  for (auto _ : state) {
    mapper.draw(image, when);
    benchmark::DoNotOptimize(image.constBits());
    when += 997;
  }
}
BENCHMARK(BM_CrispMapper)
    ->Args({1920, 960, 0})
    ->Args({1920, 960, 1})
    ->Args({3840, 1920, 0})
    ->Unit(benchmark::kMillisecond);

// What a 1920 x 960 window does with its map on the 10 s cadence, the proxy for its idle cost:
// range(0) 0 the classic shading update (the column moved) and the stretch onto the window's
// image, 1 the crisp map drawn at the window's size and copied onto its image (CrispImage).
void BM_WindowMapUpdate(benchmark::State& state) {
  QImage window(1920, 960, QImage::Format_RGB32);
  platform::Surface dc(&window);
  auto map = platform::Raster::createMono(kMapWidth, kMapHeight);
  auto mem = platform::Surface::createCompatible();
  mem->attach(map.get());
  renderCoastline(*mem);
  clockstate s;
  makeClockContext(&s, kMapWidth, kMapHeight);
  clockface::CrispImage crisp;
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    if (state.range(0) == 0) {
      s.now = when;
      updimage(*mem, &s);
      clockface::drawImage(dc, 1920, 960, *map, false, 0, platform::RasterOp::SrcCopy);
    } else {
      crisp.draw(dc, 1920, 960, false, 0, platform::RasterOp::SrcCopy, when);
    }
    benchmark::DoNotOptimize(window.constBits());
    when += 150;  // one column of the classic map and a little more: it always moves
  }
  mem->attach(nullptr);
}
BENCHMARK(BM_WindowMapUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Crisp twilight: the classes of every pixel (sky::fillLight) and the crisp coastline.
void BM_CrispTwilight(benchmark::State& state) {
  QImage image(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), QImage::Format_RGB32);
  clockface::CrispMapper mapper;
  double utc = static_cast<double>(kSolstice);
  for (auto _ : state) {
    mapper.drawTwilight(image, sky::subSolarPoint(utc), clockface::Look::Colour);
    benchmark::DoNotOptimize(image.constBits());
    utc += 997;
  }
}
BENCHMARK(BM_CrispTwilight)->Args({1920, 960})->Args({3840, 1920})->Unit(benchmark::kMillisecond);

void BM_DecodeCoastlines(benchmark::State& state) {
  for (auto _ : state) {
    auto c = bitmaps::decodeCoastlines(bitmaps::builtInCoastlineBytes());
    benchmark::DoNotOptimize(c->rings.data());
  }
}
BENCHMARK(BM_DecodeCoastlines)->Unit(benchmark::kMillisecond);

}  // namespace
