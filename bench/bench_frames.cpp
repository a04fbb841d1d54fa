// Time-lapse frames: the PNG zlib level (time and size, which picks kFrameZlibLevel), a
// scene's frame against a fresh render of it, and 100 frames written by the thread pool.
// The whole-process comparison against 100 separate runs is bench/frames.sh.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "clockface/clockface.h"
#include "render/frames.h"
#include "render/snapshot.h"

namespace {

constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "bench_frames";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication a(argc, argv);
  return a;
}

// range(0): zlib level; range(1): 0 the default 640 x 344 picture with band, 1 a crisp
// 1920 x 960 map. Reports the file size.
void BM_EncodeLevel(benchmark::State& state) {
  app();
  const int band = clockface::unscaledBandHeight();
  const QImage picture = state.range(1) == 0
                             ? render::renderPicture(kSolstice, 640, 320 + band, true, false, band)
                             : render::renderCrispPicture(kSolstice, 1920, 960, false, false, band, {});
  qsizetype bytes = 0;
  for (auto _ : state) {
    const QByteArray png = render::encodePng(picture, static_cast<int>(state.range(0)));
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeLevel)->ArgsProduct({{0, 1, 2, 3, 6, 9}, {0, 1}})->Unit(benchmark::kMillisecond);

// The default picture for 10-minute steps: range(0) 1 draws with one Scene (what changed
// only), 0 with a fresh renderPicture per frame.
void BM_FrameDraw(benchmark::State& state) {
  app();
  const int band = clockface::unscaledBandHeight();
  render::Scene scene(640, 320 + band, true, false, band);
  std::int64_t when = kSolstice;
  for (auto _ : state) {
    if (state.range(0) != 0) {
      benchmark::DoNotOptimize(scene.picture(when).constBits());
    } else {
      const QImage picture = render::renderPicture(when, 640, 320 + band, true, false, band);
      benchmark::DoNotOptimize(picture.constBits());
    }
    when += 600;
  }
}
BENCHMARK(BM_FrameDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 100 frames, 10 minutes apart, into a temporary folder; range(0) encoding threads (0: one per
// core), range(1) 0 the default picture, 1 a crisp 1920 x 960 map.
void BM_Write100Frames(benchmark::State& state) {
  app();
  const int band = clockface::unscaledBandHeight();
  const bool crisp = state.range(1) != 0;
  QTemporaryDir dir;
  std::string error;
  const auto pattern = render::FramePattern::parse((dir.path() + "/f-%03d.png").toStdString(), &error);
  const auto instants = render::frameInstants(kSolstice, kSolstice + 99 * 600, 600, &error);
  for (auto _ : state) {
    render::Scene scene = crisp ? render::Scene(1920, 960, false, false, band, clockface::CrispOptions{})
                                : render::Scene(640, 320 + band, true, false, band);
    const auto result =
        render::writeFrames(*instants, *pattern, [&](std::int64_t when) { return scene.picture(when); },
                            {static_cast<int>(state.range(0)), render::kFrameZlibLevel, nullptr});
    if (!result.error.empty()) state.SkipWithError(result.error.c_str());
  }
}
BENCHMARK(BM_Write100Frames)->ArgsProduct({{1, 4, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
