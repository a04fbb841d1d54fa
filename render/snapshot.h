// The clock's picture for one instant, drawn off screen by the same engine and clock-face code
// as the window: coastlines, one shading update on a fresh clock record, then band and map.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>

#include "clockface/crispmap.h"
#include "clockface/placeslayer.h"
#include "clockface/skylayer.h"
#include "daynight/daynight.h"
#include "surface/surface.h"

namespace render {

// What the window's client area of width x height pixels shows at `when` (seconds since 1970),
// as a Format_RGB32 image. bandHeight is the window's unscaled band height (menu bar + 5);
// showTime false leaves the band out; invert copies with NotSrcCopy, as on a two-colour
// display. sky: the layers drawn over the map (none: the classic picture); places: drawn over
// the sky; with invert, both in the two-colour look. Needs a QGuiApplication (the band's text,
// the places' labels). A null image when the memory for it cannot be had.
QImage renderPicture(std::int64_t when, int width, int height, bool showTime, bool invert, int bandHeight,
                     clockface::SkyLayers sky = {}, const clockface::PlacesScene& places = {});

// The 640 x 320 map raster itself after the shading update for `when`: Format_MonoLSB, colour
// table {black, white}; inverted (bits flipped) when invert is set. A null image when the
// memory for it cannot be had.
QImage renderMap(std::int64_t when, bool invert);

// The twilight class of every pixel of a width x height map at `when`, as a binary PGM file
// (sky::pgmBytes). Empty when the memory for it cannot be had.
QByteArray renderClasses(std::int64_t when, int width, int height);

// The picture of renderPicture with the map drawn crisp (clockface/crispmap.h) over the
// part of the picture above the band, at that part's own size; the band as renderPicture
// draws it. invert inverts the map as well as the band.
QImage renderCrispPicture(std::int64_t when, int width, int height, bool showTime, bool invert,
                          int bandHeight, const clockface::CrispOptions& crisp);

// Pictures of one size and kind for many instants: the rasters, the band's fonts and the clock
// record are set up once, and each picture redraws only what changed since the one before
// (the shading of the classic map moves by inverting only the pixels that change; the crisp
// map's coastline is drawn once). Every
// picture is pixel for pixel what renderPicture (or, with crisp options, renderCrispPicture)
// gives for the same instant, in any order of instants. Needs a QGuiApplication when
// showTime is set. One thread at a time.
class Scene {
 public:
  Scene(int width, int height, bool showTime, bool invert, int bandHeight,
        std::optional<clockface::CrispOptions> crisp = std::nullopt);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The picture for `when`, seconds since 1970; good until the next call. A null image when
  // the pictures could not be allocated, or the crisp map cannot be drawn at this size.
  const QImage& picture(std::int64_t when);

 private:
  void updateClassicMap(std::int64_t when);

  int width_, height_, bandHeight_;
  bool showTime_;
  platform::RasterOp op_;
  std::optional<clockface::CrispOptions> crisp_;
  clockface::CrispMapper crispMapper_;  // the coastline drawn once
  clockstate clock_;
  bool mapDrawn_ = false;
  std::unique_ptr<platform::Raster> map_, band_;
  std::unique_ptr<platform::Surface> mapSurface_;
  int crispMapHeight_ = 0;  // rows of the crisp map above the band; under 2: none is drawn
  QImage picture_;
  const QImage none_;
};

// The encoded file contents; an empty array when the image is null or the memory for
// encoding cannot be had.
QByteArray encodePng(const QImage& picture);
// The same pixels with zlib at `level` (0 stored .. 9 smallest); the single-picture encoder
// above uses level 1.
QByteArray encodePng(const QImage& picture, int level);
QByteArray encodePbm(const QImage& map);

}  // namespace render
