// frames_run FROM TO STEP PATTERN [--crisp] [--threads N]: the frame sequence of
// umbrixwin-render (the default picture with its band, or a crisp one), for bench/frames.sh.
// TIME as umbrixwin-render takes it (ISO 8601, @seconds); STEP a duration (90s, 10m, 1h, 1d).
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "clockface/clockface.h"
#include "render/frames.h"
#include "render/options.h"
#include "render/snapshot.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: frames_run FROM TO STEP PATTERN [--crisp] [--threads N]\n");
    return 2;
  }
  bool crisp = false;
  int threads = 0;
  for (int k = 5; k < argc; ++k) {
    if (std::strcmp(argv[k], "--crisp") == 0) crisp = true;
    if (std::strcmp(argv[k], "--threads") == 0 && k + 1 < argc) threads = std::atoi(argv[++k]);
  }
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  std::string error;
  const auto from = render::parseTime(argv[1], now, &error);
  const auto to = render::parseTime(argv[2], now, &error);
  const auto step = render::parseDuration(argv[3], &error);
  const auto pattern = render::FramePattern::parse(argv[4], &error);
  const auto instants = from && to && step ? render::frameInstants(*from, *to, *step, &error) : std::nullopt;
  if (!instants || !pattern) {
    std::fprintf(stderr, "frames_run: %s\n", error.c_str());
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setLibraryPaths({});
  const int band = clockface::unscaledBandHeight();
  render::Scene scene(
      640, 320 + band, true, false, band,
      crisp ? std::optional<clockface::CrispOptions>(clockface::CrispOptions{}) : std::nullopt);
  const auto result =
      render::writeFrames(*instants, *pattern, [&](std::int64_t when) { return scene.picture(when); },
                          {threads, render::kFrameZlibLevel, render::progressWanted() ? stderr : nullptr});
  if (!result.error.empty()) {
    std::fprintf(stderr, "frames_run: %s\n", result.error.c_str());
    return 2;
  }
  std::fflush(stdout);
  std::_Exit(result.interrupted ? 1 : 0);
}
