// umbrixwin-render in process: one frame (coastlines, one shading update on a fresh clock
// record, band and map copies) and its PNG encoding. The whole-process figure, start-up
// included, comes from bench/render.sh; the target there is 640 x 320 in under 20 ms.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "shell/clockface.h"
#include "render/snapshot.h"

namespace {

constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

int bandHeight() { return clockface::unscaledBandHeight(); }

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

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the band, the menu-bar height for its size
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
