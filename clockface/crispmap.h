// The map drawn at a picture's own size: the coastline from the land polygons, and the lit
// region worked out for each row and column of the picture, so that nothing is stretched.
// The colours are the classic map's: unlit sea black with white coast, lit pixels inverted.
#pragma once

#include <QImage>
#include <cstdint>

#include "clockface/clockface.h"
#include "sky/sky.h"
#include "surface/surface.h"

namespace clockface {

struct CrispOptions {
  bool coast = true;         // draw the coastline (1 device pixel wide, not antialiased)
  bool land = false;         // fill the land in the coast colour as well
  bool twilight = false;     // the twilight classes (CrispMapper::drawTwilight) for the lit region
  Look look = Look::Colour;  // of the twilight: grey tones, or stipples for a two-colour display
};

// Largest width or height of a crisp map, device pixels: the day/night tables count rows and
// columns in 16 bits.
inline constexpr int kCrispMaxSide = 16383;

// Draws the world map for `when` (seconds since 1970, UTC) over all of target, an image of
// Format_RGB32 (or ARGB32/ARGB32_Premultiplied) at least 2 x 2 and at most kCrispMaxSide
// device pixels each way, at any device pixel ratio (which is kept): column x is longitude
// -180 + 360 x / width, row y latitude 90 - 180 y / height. The lit region is the classic one
// (shadingSun and projillum of daynight) projected at the target's own width and height, so
// that a 640 x 320 target gets exactly the classic shading; with options.twilight the map is
// CrispMapper::drawTwilight's for the sub-solar point of `when`. Returns false, drawing
// nothing, for another format or size.
bool drawCrispMap(QImage& target, std::int64_t when, const CrispOptions& options = {});

// drawCrispMap for many instants at one size (a time-lapse, a window on its 10 s cadence): the
// coastline (and land) is drawn once for each target size, and each map is a copy of it with
// the lit pixels inverted. Gives exactly drawCrispMap's pixels.
class CrispMapper {
 public:
  explicit CrispMapper(const CrispOptions& options = {}) : options_(options) {}
  // As drawCrispMap(target, when, options), twilight included.
  bool draw(QImage& target, std::int64_t when);
  // The crisp map with the twilight classes in place of the two-tone lit region: each pixel
  // of target in the tone of its own class (sky::fillLight at target's size) in look, the
  // coastline (and land) pixels in the tone that stands out on it (twilightTone, skylayer.h).
  // The positive, as TwilightPicture's: day light, night dark. False, drawing nothing, as draw,
  // or when the memory for the classes cannot be had.
  bool drawTwilight(QImage& target, sky::Geo subsolar, Look look);

 private:
  // The coastline layer for target's size and format, drawn when they changed; false when its
  // memory cannot be had.
  bool layerFor(const QImage& target);

  CrispOptions options_;
  QImage layer_;  // the coastline layer at the last target's device size and format
};

// drawImage's crisp counterpart (clockface.h), for the window's Paint: the map drawn at the size
// of the client area above the band, in the pixels of dc's target, then copied onto it one to
// one, so that dc.drawnRect() counts it. Keeps the map between calls; the coastline
// is drawn again only when the size changes. One thread at a time.
class CrispImage {
 public:
  explicit CrispImage(const CrispOptions& options = {}) : mapper_(options) {}
  // Draws the map for `when` over (0, 0)-(clientWidth, clientHeight - band) of dc, the band
  // as bandOnScreen gives it when showTime is set (none otherwise), inverted for NotSrcCopy.
  // False, drawing nothing, when the area is under 2 x 2 pixels or too large for a crisp map,
  // or its memory cannot be had.
  bool draw(platform::Surface& dc, int clientWidth, int clientHeight, bool showTime, int bandHeight,
            platform::RasterOp op, std::int64_t when);
  // The map for `when` over all of target (a window's fine picture: the map area at device
  // pixels, its device pixel ratio kept), inverted for NotSrcCopy; the coastline is kept as for
  // draw. False, drawing nothing, as CrispMapper::draw.
  bool drawInto(QImage& target, platform::RasterOp op, std::int64_t when);

 private:
  CrispMapper mapper_;
  QImage map_;
};

// A width x height (logical) map at device pixel ratio dpr, Format_RGB32; a null image when
// the device size is outside what drawCrispMap takes or the image cannot be allocated.
QImage crispMap(std::int64_t when, int width, int height, qreal dpr = 1.0, const CrispOptions& options = {});

}  // namespace clockface
