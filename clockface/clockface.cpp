// Drawing of the map and the time band onto a surface; see clockface.h.
#include "clockface/clockface.h"

#include "bitmaps/bitmaps.h"
#include "surface/metrics.h"

namespace clockface {

namespace {

// Room for the time line: updtext writes at most 79 characters and the NUL.
constexpr int kLineChars = 80;

// Where the line sits on the band raster, pixels from its top left; the same margins are
// added to the measured line when the band is stretched, so the line fills the band.
constexpr int kTextLeft = 5;
constexpr int kTextTop = 2;

}  // namespace

int unscaledBandHeight() { return platform::GetSystemMetrics(platform::Metric::MenuBarHeight) + 5; }

int bandOnScreen(int bandHeight, int clientHeight) {
  // The band keeps its share of the default client height (bandHeight of bandHeight + 320
  // rows) at every size; the cast truncates toward zero.
  const double share = static_cast<double>(bandHeight) / static_cast<double>(bandHeight + kMapHeight);
  return static_cast<int>(share * static_cast<double>(clientHeight));
}

void drawImage(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& map,
               bool showTime, int bandHeight, platform::RasterOp op) {
  auto mem = platform::Surface::createCompatible();
  mem->attach(&map);
  const int b = showTime ? bandOnScreen(bandHeight, clientHeight) : 0;
  dc.stretchCopy(0, 0, clientWidth, clientHeight - b, *mem, 0, 0, kMapWidth, kMapHeight, op);
  mem->attach(nullptr);
}

void drawText(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& band,
              bool showTime, int bandHeight, platform::RasterOp op, const clockstate* s) {
  if (!showTime) return;
  const int b = bandOnScreen(bandHeight, clientHeight);

  auto mem = platform::Surface::createCompatible();
  mem->attach(&band);
  PaintTo(*mem, static_cast<int16_t>(kMapWidth), static_cast<int16_t>(bandHeight), platform::kLightGrey);

  char line[kLineChars] = {};
  updtext(line, s);
  mem->setTextColour(platform::rgb(255, 0, 0));
  mem->setBackgroundColour(platform::kLightGrey);
  mem->textOut(kTextLeft, kTextTop, line);

  // Measured in the window's font, not the memory surface's: the source rectangle is what the
  // window would need for the line, whatever font the band raster was written in.
  const platform::Size extent = dc.textExtent(line);
  dc.stretchCopy(0, clientHeight - b, clientWidth, b, *mem, 0, 0, extent.cx + 2 * kTextLeft,
                 extent.cy + 2 * kTextTop, op);
  mem->attach(nullptr);
}

}  // namespace clockface
