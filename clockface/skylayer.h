// The sky over the clock's map, switched on by the extras: the twilight classes drawn as
// shades (colour display) or ordered stipples (two-colour display) in place of the classic
// two-tone lit region, and markers where the Sun and the Moon stand overhead. Kept apart from
// the classic drawing, which stays as it is when no extra is on.
//
// Pictures are equirectangular over the map area, as the classic map: pixel (x, y) of a
// width x height area stands for longitude -180 + (x + 0.5) 360 / width and latitude
// 90 - (y + 0.5) 180 / height.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "clockface/clockface.h"
#include "sky/sky.h"
#include "surface/surface.h"

namespace clockface {

// Twilight in each Look (clockface.h): Colour gives five grey tones, as the PGM class raster
// (255 day, 170, 113, 57, 0 night); TwoColour gives day white, night black, and each twilight its
// own density of white dots on a 4 x 4 ordered (Bayer) pattern fixed to the pixel grid.

// Share of white pixels in the stipple of each class, sixteenths (Light's order: night first).
inline constexpr int kStippleDensity[5] = {0, 2, 4, 8, 16};

// The colour of pixel (x, y) of a twilight picture: its class's tone in look, or for a
// coastline pixel the one that stands out on it (black on day and civil twilight, white on the
// darker classes).
QRgb twilightTone(sky::Light light, bool coast, int x, int y, Look look);

// The map with twilight at one size: the built-in coastline stretched over the area as the
// classic map is (the source pixel under each pixel's centre), every pixel in the tone of its
// class and coastline pixels in the tone that stands out on it (black on day and civil
// twilight, white on the darker classes). The picture is the positive: day light, night dark;
// a two-colour display copies it inverted, as it does the classic map.
//
// It is kept between updates: an update computes the classes for the new sub-solar point and
// rewrites only the pixels whose class changed, so that a window can repaint just changedRect().
class TwilightPicture {
 public:
  // Sets the picture's size (pixels, 1 to 16384 each way) and look. A change of either drops
  // the picture: the next update draws every pixel. Returns false, and holds no picture, when
  // a size is out of range or the memory cannot be had.
  bool resize(int width, int height, Look look);

  // Brings the picture up to date for the sub-solar point (degrees, sky::subSolarPoint).
  // Returns the number of pixels written: all of them after resize, then those whose class
  // changed. Does nothing without a picture.
  long update(sky::Geo subsolar);

  // The picture: a Format_RGB32 raster of the size set; none before a successful resize.
  platform::Raster* raster() const { return raster_.get(); }
  // Bounding box of the pixels the last update wrote; empty when it wrote none.
  QRect changedRect() const { return changed_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::unique_ptr<platform::Raster> raster_;
  std::vector<sky::Light> classes_;  // of the last update, row-major
  std::vector<sky::Light> drawn_;    // on the raster; a value past Day where nothing is drawn
  std::vector<std::uint8_t> coast_;  // 1 where the stretched coastline is
  QRect changed_;
  int width_ = 0;
  int height_ = 0;
  Look look_ = Look::Colour;
};

// Copies the picture into area of dc's target with op (NotSrcCopy on a two-colour display),
// pixel for pixel when area is the picture's size, stretched as the map is otherwise.
void drawPicture(platform::Surface& dc, const QRect& area, const TwilightPicture& picture,
                 platform::RasterOp op);

// Radius of the markers on a picture height pixels high: 5 px on the classic 320 rows, never
// less than 3.5.
double markerRadius(int height);

// The pixels of target a marker at point (degrees) may draw, within area: the box round it,
// or the whole width of its rows when it straddles the antimeridian. What a window repaints
// to move a marker: the old box and the new.
QRect markerBounds(const QRect& area, sky::Geo point);

// Draws the Sun's marker into area of target (a 32-bit image): a white disc with a black dot
// in the middle, ringed black then white, so that it shows on every tone and on a two-colour
// display, centred on subsolar (degrees). Repeated across the antimeridian when it straddles
// it; clipped to area. scale: target pixels per map pixel (a device pixel ratio, at least 1),
// area being in target pixels: the marker, its rings too, is as large as on a map of area's
// size / scale, with edges drawn at target pixels.
void drawSunMarker(QImage& target, const QRect& area, sky::Geo subsolar, double scale = 1.0);

// Draws the Moon's marker at sublunar (degrees) into area of target (a 32-bit image): a disc
// in its phase, lit part white and dark part black, ringed black then white. The lit part is
// as seen from the northern hemisphere: on the right while the Moon waxes (elongation below
// 180 degrees), on the left while it wanes, the terminator an ellipse of half-width
// r |cos i| (cos i = 2 illumination - 1). scale as drawSunMarker's.
void drawMoonMarker(QImage& target, const QRect& area, sky::Geo sublunar, const sky::MoonPhase& phase,
                    double scale = 1.0);

// Which layers are on.
struct SkyLayers {
  bool twilight = false;
  bool sun = false;
  bool moon = false;
};

// Draws the layers for instant utc (seconds since 1970) into the map area of dc's target
// (a 32-bit image), as the renderer needs them in one go: with twilight, a fresh
// TwilightPicture of the area copied with op (NotSrcCopy for a two-colour display) over what
// is there; then the Sun's and the Moon's markers. Returns false when the picture cannot be
// made (nothing is drawn then).
bool drawSky(platform::Surface& dc, const QRect& area, double utc, SkyLayers layers, Look look,
             platform::RasterOp op);

}  // namespace clockface
