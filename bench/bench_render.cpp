// umbrixwin-render in process: one frame (coastlines, one shading update on a fresh clock
// record, band and map copies) and its PNG encoding. The whole-process figure, start-up
// included, comes from bench/render.sh; the target there is 640 x 320 in under 20 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "render/snapshot.h"

namespace {

constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

int bandHeight() {
  return clockface::unscaledBandHeight();
}

// A different instant every iteration, so that no shading is ever reused.
void BM_RenderPicture(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool showTime = state.range(2) != 0;
  const int band = bandHeight();
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    QImage picture = render::renderPicture(when, width, height, showTime, false, band);
    benchmark::DoNotOptimize(picture.constBits());
    when += 997;
  }
}
BENCHMARK(BM_RenderPicture)
    ->Args({640, 320, 0})
    ->Args({640, 344, 1})
    ->Args({1920, 1080, 1})
    ->Unit(benchmark::kMillisecond);

void BM_EncodePng(benchmark::State& state) {
  const QImage picture = render::renderPicture(kSolstice, 640, 320, false, false, bandHeight());
  for (auto _ : state) {
    QByteArray bytes = render::encodePng(picture);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

// What the program does after start-up for `--size 640x320 --no-time -o map.png`, file
// writing aside: the in-process time per frame.
void BM_Frame640x320Png(benchmark::State& state) {
  const int band = bandHeight();
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    QByteArray bytes = render::encodePng(render::renderPicture(when, 640, 320, false, false, band));
    benchmark::DoNotOptimize(bytes.data());
    when += 997;
  }
}
BENCHMARK(BM_Frame640x320Png)->Unit(benchmark::kMillisecond);

void BM_FramePbm(benchmark::State& state) {
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    QByteArray bytes = render::encodePbm(render::renderMap(when, false));
    benchmark::DoNotOptimize(bytes.data());
    when += 997;
  }
}
BENCHMARK(BM_FramePbm)->Unit(benchmark::kMillisecond);

// The running clock's own drawing, onto a client image of the default 640 x 344: the band
// with the time line, redrawn every second, and the map copy after each shading update
// (every 10 s), here of a map that has not changed since the last copy, as most are (the
// shading moves one column about every 2 min). Together with Qt's showing of the rectangle
// that changed they are what the idle clock spends beyond its 100 ms timer (bench/idle.sh).
void BM_BandRedraw(benchmark::State& state) {
  const int band = bandHeight();
  QImage client(kMapWidth, kMapHeight + band, QImage::Format_RGB32);
  platform::Surface dc(&client);
  auto raster = platform::Raster::createColour(kMapWidth, band);
  clockstate* s = makeClockContext(kMapWidth, kMapHeight);
  s->now = kSolstice;
  for (auto _ : state) {
    clockface::drawText(dc, client.width(), client.height(), *raster, true, band, platform::RasterOp::SrcCopy,
                        s);
    benchmark::ClobberMemory();
    ++s->now;
  }
}
BENCHMARK(BM_BandRedraw)->Unit(benchmark::kMicrosecond);

void BM_MapCopy(benchmark::State& state) {
  const int band = bandHeight();
  QImage client(kMapWidth, kMapHeight + band, QImage::Format_RGB32);
  platform::Surface dc(&client);
  auto raster = platform::Raster::createMono(kMapWidth, kMapHeight);
  raster->image() = render::renderMap(kSolstice, false);
  for (auto _ : state) {
    clockface::drawImage(dc, client.width(), client.height(), *raster, true, band,
                         platform::RasterOp::SrcCopy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MapCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the band, the menu-bar height for its size
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
