// sky_preview OUT.png [@SECONDS [WIDTHxHEIGHT [colour|two-colour]]]: draws the sky layers
// (twilight, the Sun's and the Moon's markers) over a map area of the given size (default
// 640x320, colour, 2026-06-21T12:00:00Z) and writes it as a PNG to look at. The two-colour
// look is copied inverted, as a two-colour display shows the map.
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clockface/skylayer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sky_preview OUT.png [@SECONDS [WxH [colour|two-colour]]]\n");
    return 2;
  }
  const double utc = argc > 2 && argv[2][0] == '@' ? std::atof(argv[2] + 1) : 1782043200.0;
  int w = 640, h = 320;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &w, &h) != 2) return 2;
  const bool two = argc > 4 && std::strcmp(argv[4], "two-colour") == 0;
  QImage picture(w, h, QImage::Format_RGB32);
  picture.fill(Qt::white);
  platform::Surface dc(&picture);
  const bool ok = clockface::drawSky(dc, picture.rect(), utc, {true, true, true},
                                     two ? clockface::Look::TwoColour : clockface::Look::Colour,
                                     two ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy);
  if (!ok || !picture.save(argv[1], "PNG")) {
    std::fprintf(stderr, "cannot draw or write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
