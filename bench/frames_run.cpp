// frames_run FROM TO STEP PATTERN [--crisp]: the frame sequence of
// umbrixwin-render (the default picture with its band, or a crisp one), for timing by hand;
// bench/frames.sh runs umbrixwin-render itself.
// TIME as umbrixwin-render takes it (ISO 8601, @seconds); STEP a duration (90s, 10m, 1h, 1d).
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "cli/instant.h"
#include "clockface/clockface.h"
#include "render/frames.h"
#include "render/snapshot.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: frames_run FROM TO STEP PATTERN [--crisp]\n");
    return 2;
  }
  const bool crisp = argc > 5 && std::strcmp(argv[5], "--crisp") == 0;
  const auto now = static_cast<std::int64_t>(std::time(nullptr));
  std::string error;
  const auto from = cli::parseTime(argv[1], now, &error);
  const auto to = cli::parseTime(argv[2], now, &error);
  const auto step = render::parseDuration(argv[3], &error);
  if (!from || !to || !step) {
    std::fprintf(stderr, "frames_run: %s\n", error.c_str());
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCoreApplication::setLibraryPaths({});
  render::PictureKind kind;
  kind.bandHeight = clockface::unscaledBandHeight();
  kind.height = 320 + kind.bandHeight;
  kind.showTime = true;
  if (crisp) kind.crisp = clockface::CrispOptions{};
  const int status = render::runFrames(kind, *from, *to, *step, argv[4], &error);
  if (status == 2) std::fprintf(stderr, "frames_run: %s\n", error.c_str());
  std::fflush(stdout);
  std::_Exit(status);
}
