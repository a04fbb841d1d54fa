// map_preview [out.png [scale]]: renders the built-in coastline into a 640 x 320 monochrome
// raster, stretches it by scale (default 2) onto a colour raster as the window does, and
// writes that as a PNG (default map_preview.png).
#include <cstdio>
#include <cstdlib>

#include "bitmaps/bitmaps.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "map_preview.png";
  const int scale = argc > 2 ? std::atoi(argv[2]) : 2;
  if (scale < 1 || scale > 8) {
    std::fprintf(stderr, "scale must be 1 to 8\n");
    return 2;
  }
  auto map = platform::Raster::createMono(kMapWidth, kMapHeight);
  auto screen = platform::Raster::createColour(kMapWidth * scale, kMapHeight * scale);
  auto mapSurface = platform::Surface::createCompatible();
  auto screenSurface = platform::Surface::createCompatible();
  mapSurface->attach(map.get());
  screenSurface->attach(screen.get());
  renderCoastline(*mapSurface);
  screenSurface->stretchCopy(0, 0, screen->width(), screen->height(), *mapSurface, 0, 0, kMapWidth,
                             kMapHeight, platform::RasterOp::SrcCopy);
  if (!screen->image().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  std::printf("%s: %d x %d\n", path, screen->width(), screen->height());
  return 0;
}
