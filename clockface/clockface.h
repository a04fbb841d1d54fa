// Drawing of the map and the time band onto a surface, without any window: shared by the
// clock window and by umbrixwin-render so that both show the same pixels.
#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "daynight/daynight.h"
#include "surface/surface.h"

namespace clockface {

// Unscaled height of the band in pixels: the window system's menu-bar height + 5. Needs the
// application object (fonts).
int unscaledBandHeight();

// Height in pixels of the band on a client area clientHeight pixels high:
// trunc(bandHeight / (bandHeight + 320) * clientHeight).
int bandOnScreen(int bandHeight, int clientHeight);

// The rectangle of a client area clientWidth x clientHeight that drawImage covers with the map:
// the rows above the band (all rows when showTime is off). The extras' layers go there.
QRect mapArea(int clientWidth, int clientHeight, bool showTime, int bandHeight);

// The horizontal offsets, pixels, at which a mark centred at x (pixels, in area's frame) that
// reaches reach pixels round it is drawn, so that a mark crossing a side of area shows at the
// other side too, as the map wraps round at the antimeridian: 0, then +area.width() when it
// crosses the left side and -area.width() when it crosses the right side (x = area.left() +
// area.width(), one past the last column, is longitude 180).
std::vector<int> wrapShifts(const QRect& area, double x, double reach);

// How the extras' layers read on the display. Colour: shades, coloured and antialiased marks.
// TwoColour: black and white only, for the monochrome look (twilight as ordered stipples, paths
// inverting what is under them, marks outlined in the other colour).
enum class Look : std::uint8_t { Colour, TwoColour };

// Stretches the map raster over the client area (clientWidth x clientHeight) of dc, leaving
// the bottom band rows free when showTime is set.
void drawImage(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& map, bool showTime,
               int bandHeight, platform::RasterOp op);

// The band's text for the record s: the time line as updtext writes it, whole.
std::string bandText(const clockstate* s);

// Smallest size the band's font is stepped down to, points: still readable.
inline constexpr int kMinBandPoints = 6;

// A time line as the band draws it.
struct BandLine {
  std::string text;  // the line; only the zone's abbreviation may have been cut
  QFont font;        // the font it is drawn in
  int width = 0;     // its width in that font, pixels
};

// Fits line (as updtext writes it) into maxWidth pixels. In base when it fits there; else in
// base stepped down one point at a time until it fits, to no smaller than kMinBandPoints (a
// base already smaller is kept); at that size the zone's abbreviation is cut short, marked
// with an ellipsis, and at last left out. The times and dates are never cut: a line that is
// still too wide comes back without its zone, wider than maxWidth. Needs the application
// object (fonts).
BandLine fitBandLine(std::string_view line, const QFont& base, int maxWidth);

// When showTime is set: paints the band raster (grey, black outline, red time line of s) and
// stretches it over the bottom of the client area of dc. The line is measured in dc's font;
// when it is too wide for the band raster it is drawn as fitBandLine fits it, centred in the
// rows the line in dc's font would take, so that the band is painted across its whole width
// and shows the whole line at any font size.
void drawText(platform::Surface& dc, int clientWidth, int clientHeight, platform::Raster& band, bool showTime,
              int bandHeight, platform::RasterOp op, const clockstate* s);

}  // namespace clockface
