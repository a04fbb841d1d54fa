// sky_preview OUT.png [@SECONDS [WIDTHxHEIGHT [colour|two-colour]]]: a client area as the
// window would show it with twilight, Sun and Moon on: the time band as always, the sky layers
// over the map area (default 640x345, colour, 2026-06-21T12:00:00Z). The two-colour look is
// copied inverted, as a two-colour display shows the map. Writes a PNG to look at; not a test.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "clockface/skylayer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sky_preview OUT.png [@SECONDS [WxH [colour|two-colour]]]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);  // fonts for the band
  const double utc = argc > 2 && argv[2][0] == '@' ? std::atof(argv[2] + 1) : 1782043200.0;
  const int bandHeight = clockface::unscaledBandHeight();
  int w = kMapWidth, h = kMapHeight + bandHeight;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &w, &h) != 2) return 2;
  const bool two = argc > 4 && std::strcmp(argv[4], "two-colour") == 0;
  const platform::RasterOp op = two ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;

  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(Qt::white);
  platform::Surface dc(&picture);
  clockstate s;
  makeClockContext(&s, kMapWidth, kMapHeight);
  s.now = static_cast<std::int64_t>(utc);
  auto band = platform::Raster::createColour(kMapWidth, bandHeight);
  clockface::drawText(dc, w, h, *band, true, bandHeight, op, &s);
  const bool ok = clockface::drawSky(dc, clockface::mapArea(w, h, true, bandHeight), utc, {true, true, true},
                                     two ? clockface::Look::TwoColour : clockface::Look::Colour, op);
  if (!ok || !picture.save(argv[1], "PNG")) {
    std::fprintf(stderr, "cannot draw or write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
