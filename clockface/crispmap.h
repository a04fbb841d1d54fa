// The map drawn at a picture's own size: the coastline from the land polygons, and the lit
// region worked out for each row and column of the picture, so that nothing is stretched.
// The colours are the classic map's: unlit sea black with white coast, lit pixels inverted.
#pragma once

#include <QImage>
#include <cstdint>

namespace clockface {

struct CrispOptions {
  bool coast = true;  // draw the coastline (1 device pixel wide, not antialiased)
  bool land = false;  // fill the land in the coast colour as well
};

// Largest width or height of a crisp map, device pixels: the day/night tables count rows and
// columns in 16 bits.
inline constexpr int kCrispMaxSide = 16383;

// Draws the world map for `when` (seconds since 1970, UTC) over all of target, an image of
// Format_RGB32 (or ARGB32/ARGB32_Premultiplied) at least 2 x 2 and at most kCrispMaxSide
// device pixels each way, at any device pixel ratio (which is kept): column x is longitude
// -180 + 360 x / width, row y latitude 90 - 180 y / height. The lit region is the classic one
// (shadingSun and projillum of daynight) projected at the target's own width and height, so
// that a 640 x 320 target gets exactly the classic shading. Returns false, drawing nothing,
// for another format or size.
bool drawCrispMap(QImage& target, std::int64_t when, const CrispOptions& options = {});

// drawCrispMap for many instants at one size (a time-lapse, a window on its 10 s cadence): the
// coastline (and land) is drawn once for each target size, and each map is a copy of it with
// the lit pixels inverted. Gives exactly drawCrispMap's pixels.
class CrispMapper {
 public:
  explicit CrispMapper(const CrispOptions& options = {}) : options_(options) {}
  // As drawCrispMap(target, when, options).
  bool draw(QImage& target, std::int64_t when);

 private:
  CrispOptions options_;
  QImage layer_;  // the coastline layer at the last target's device size and format
};

// A width x height (logical) map at device pixel ratio dpr, Format_RGB32; a null image when
// the device size is outside what drawCrispMap takes or the image cannot be allocated.
QImage crispMap(std::int64_t when, int width, int height, qreal dpr = 1.0, const CrispOptions& options = {});

}  // namespace clockface
