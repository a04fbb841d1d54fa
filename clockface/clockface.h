// Drawing of the map and the time band onto a surface, without any window: shared by the
// clock window and by umbrixwin-render so that both show the same pixels.
#pragma once

#include <cstdint>

#include "daynight/daynight.h"
#include "surface/surface.h"

namespace clockface {

// Unscaled height of the band in pixels: the window system's menu-bar height + 5. Needs the
// application object (fonts).
int unscaledBandHeight();

// Height in pixels of the band on a client area clientHeight pixels high:
// trunc(bandHeight / (bandHeight + 320) * clientHeight).
int bandOnScreen(int bandHeight, int clientHeight);

// Stretches the map raster over the client area (clientWidth x clientHeight) of dc, leaving
// the bottom band rows free when showTime is set.
void drawImage(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& map,
               bool showTime, int bandHeight, platform::RasterOp op);

// When showTime is set: paints the band raster (grey, black outline, red time line of s) and
// stretches it over the bottom of the client area of dc.
void drawText(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& band,
              bool showTime, int bandHeight, platform::RasterOp op, const clockstate* s);

}  // namespace clockface
