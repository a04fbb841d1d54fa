// The clock's picture for one instant, drawn off screen by the same engine and clock-face code
// as the window: coastlines, one shading update on a fresh clock record, then band and map.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "clockface/placeslayer.h"
#include "clockface/skylayer.h"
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

// The encoded file contents; an empty array when the image is null or the memory for
// encoding cannot be had.
QByteArray encodePng(const QImage& picture);
QByteArray encodePbm(const QImage& map);

}  // namespace render
