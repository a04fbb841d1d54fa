#include "render/snapshot.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "daynight/daynight.h"
#include "sky/sky.h"

namespace render {
namespace {

// A clock record of the renderer's own for `when`, as a fresh makeClockContext leaves it.
void freshClock(clockstate& s, std::int64_t when) {
  makeClockContext(&s, kMapWidth, kMapHeight);
  s.now = when;
}

// The map raster with coastlines and the shading for s->now; null when its memory cannot be
// had.
std::unique_ptr<platform::Raster> shadedMap(clockstate* s) {
  auto map = platform::Raster::createMono(kMapWidth, kMapHeight);
  if (map->image().isNull()) return nullptr;
  auto mem = platform::Surface::createCompatible();
  mem->attach(map.get());
  renderCoastline(*mem);
  updimage(*mem, s);
  mem->attach(nullptr);
  return map;
}

// The layers over the map area, in their order: the sky (twilight, then the Sun's and the
// Moon's markers). Nothing, and true, when none is on. False when the memory for one cannot
// be had.
bool drawExtras(platform::Surface& dc, const QRect& area, std::int64_t when, clockface::SkyLayers sky,
                bool invert) {
  if (sky.twilight || sky.sun || sky.moon) {
    const clockface::Look look = invert ? clockface::Look::TwoColour : clockface::Look::Colour;
    const platform::RasterOp op = invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;
    if (!clockface::drawSky(dc, area, static_cast<double>(when), sky, look, op)) return false;
  }
  return true;
}

}  // namespace

QImage renderPicture(std::int64_t when, int width, int height, bool showTime, bool invert, int bandHeight,
                     clockface::SkyLayers sky, const clockface::PlacesScene& places) {
  clockstate s;
  freshClock(s, when);
  auto map = shadedMap(&s);
  auto band = platform::Raster::createColour(kMapWidth, bandHeight);
  const platform::RasterOp op = invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;

  QImage picture(width, height, QImage::Format_RGB32);
  // QImage gives a null image when its memory cannot be had.
  if (map == nullptr || (showTime && band->image().isNull()) || picture.isNull()) return {};
  picture.fill(Qt::white);  // the window class's background; both copies cover it entirely
  platform::Surface dc(&picture);
  // The order of the window's Paint: band, then map.
  clockface::drawText(dc, width, height, *band, showTime, bandHeight, op, &s);
  clockface::drawImage(dc, width, height, *map, showTime, bandHeight, op);
  if (!drawExtras(dc, clockface::mapArea(width, height, showTime, bandHeight), when, sky, invert)) return {};
  if (places.home || places.dx || !places.cities.empty())
    clockface::drawPlaces(picture, clockface::mapArea(width, height, showTime, bandHeight), places,
                          QDateTime::fromSecsSinceEpoch(when, Qt::UTC),
                          invert ? clockface::Look::TwoColour : clockface::Look::Colour);
  return picture;
}

QByteArray renderClasses(std::int64_t when, int width, int height) {
  std::vector<sky::Light> classes;
  try {
    classes.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (!sky::fillLight(sky::subSolarPoint(static_cast<double>(when)), width, height, classes)) return {};
  const std::string bytes = sky::pgmBytes(classes, width, height);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

namespace {

// The height of the map area above the band: what drawImage stretches the map raster over.
int mapAreaHeight(int height, bool showTime, int bandHeight) {
  return height - (showTime ? clockface::bandOnScreen(bandHeight, height) : 0);
}

// Copies the crisp map into the top of the picture, inverted when the picture is.
void putCrispMap(QImage& picture, QImage& map, bool invert) {
  if (invert) map.invertPixels();
  QPainter painter(&picture);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, map);
}

}  // namespace

QImage renderCrispPicture(std::int64_t when, int width, int height, bool showTime, bool invert,
                          int bandHeight, const clockface::CrispOptions& crisp) {
  clockstate s;
  freshClock(s, when);
  auto band = platform::Raster::createColour(kMapWidth, bandHeight);
  const platform::RasterOp op = invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;
  QImage picture(width, height, QImage::Format_RGB32);
  // QImage gives a null image when its memory cannot be had.
  if ((showTime && band->image().isNull()) || picture.isNull()) return {};
  picture.fill(Qt::white);
  platform::Surface dc(&picture);
  clockface::drawText(dc, width, height, *band, showTime, bandHeight, op, &s);
  const int mapHeight = mapAreaHeight(height, showTime, bandHeight);
  // The crisp map is at least 2 x 2 pixels: a smaller map area stays white.
  if (width >= 2 && mapHeight >= 2) {
    QImage map = clockface::crispMap(when, width, mapHeight, 1.0, crisp);
    if (map.isNull()) return {};
    putCrispMap(picture, map, invert);
  }
  return picture;
}

Scene::Scene(int width, int height, bool showTime, bool invert, int bandHeight,
             std::optional<clockface::CrispOptions> crisp)
    : width_(width),
      height_(height),
      bandHeight_(bandHeight),
      showTime_(showTime),
      op_(invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy),
      crisp_(crisp),
      crispMapper_(crisp.value_or(clockface::CrispOptions{})),
      map_(platform::Raster::createMono(kMapWidth, kMapHeight)),
      band_(platform::Raster::createColour(kMapWidth, std::max(bandHeight, 1))),
      mapSurface_(platform::Surface::createCompatible()),
      picture_(width, height, QImage::Format_RGB32) {
  picture_.fill(Qt::white);
  freshClock(clock_, 0);
  // 0 rows (the map area stays white) when it is too narrow for the crisp map's 2 pixels.
  if (crisp_) crispMapHeight_ = width >= 2 ? mapAreaHeight(height, showTime, bandHeight) : 0;
}

Scene::~Scene() {
  mapSurface_->attach(nullptr);
}

void Scene::updateClassicMap(std::int64_t when) {
  if (!mapDrawn_) {
    mapSurface_->attach(map_.get());
    renderCoastline(*mapSurface_);
    freshClock(clock_, when);
    updimage(*mapSurface_, &clock_);
    mapDrawn_ = true;
    return;
  }
  // The clock's own update, with a projection for this very instant (as a fresh record makes):
  // it moves the shading when the sub-sun column changed; a new outline at an unchanged column
  // is drawn here instead of waiting for the next move.
  clock_.now = when;
  clock_.projectedAt = -1;
  updimage(*mapSurface_, &clock_);
  if (!std::equal(clock_.table, clock_.table + clock_.height, clock_.oldtable)) {
    moveterm(*mapSurface_, clock_.table, clock_.drawnCol, clock_.oldtable, clock_.drawnCol, clock_.width,
             clock_.height);
  }
}

const QImage& Scene::picture(std::int64_t when) {
  // QImage gives a null image when its memory cannot be had.
  if (picture_.isNull() || map_->image().isNull() || (showTime_ && band_->image().isNull())) return none_;
  // The picture before may still be in use (being encoded): drawing into it would copy it
  // first, so a new one is taken instead. Band and map cover every pixel of it.
  if (!picture_.isDetached()) {
    picture_ = QImage(width_, height_, QImage::Format_RGB32);
    if (picture_.isNull()) return none_;
    if (crisp_ && crispMapHeight_ < 2) picture_.fill(Qt::white);
  }
  clock_.now = when;  // the band's time line reads the record
  platform::Surface dc(&picture_);
  // The order of the window's Paint: band, then map.
  clockface::drawText(dc, width_, height_, *band_, showTime_, bandHeight_, op_, &clock_);
  if (crisp_) {
    if (crispMapHeight_ >= 2) {
      // The map straight into the picture's top rows.
      QImage top(picture_.bits(), width_, crispMapHeight_, picture_.bytesPerLine(), QImage::Format_RGB32);
      if (!crispMapper_.draw(top, when)) return none_;
      if (op_ == platform::RasterOp::NotSrcCopy) top.invertPixels();
    }
  } else {
    updateClassicMap(when);
    if (width_ == kMapWidth && mapAreaHeight(height_, showTime_, bandHeight_) == kMapHeight) {
      // Unstretched (the default picture): the stretch copy's pixels, by Qt's conversion of
      // the raster, a quarter of the time of a time-lapse frame's drawing.
      QImage rgb = map_->image().convertToFormat(QImage::Format_RGB32);
      if (rgb.isNull()) return none_;
      if (op_ == platform::RasterOp::NotSrcCopy) rgb.invertPixels();
      for (int y = 0; y < kMapHeight; ++y)
        std::memcpy(picture_.scanLine(y), rgb.constScanLine(y), sizeof(QRgb) * kMapWidth);
    } else {
      clockface::drawImage(dc, width_, height_, *map_, showTime_, bandHeight_, op_);
    }
  }
  return picture_;
}

QImage renderMap(std::int64_t when, bool invert) {
  clockstate s;
  freshClock(s, when);
  auto map = shadedMap(&s);
  if (map == nullptr) return {};
  QImage image = map->image();
  if (invert) image.invertPixels();  // on a copy, which may fail
  return image;
}

namespace {

QByteArray encode(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) return {};
  return bytes;
}

// The picture with an exact colour table, Indexed8 (Mono for two colours), when it has at
// most 256 colours (map and band have a handful: black, white, grey, red); else a null image.
// Nothing when the memory for a copy cannot be had.
// Qt's own conversion would quantise a picture of more colours; this one never changes a pixel.
std::optional<QImage> exactPalette(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);  // no copy when it is RGB32
  const int width = rgb.width(), height = rgb.height();              // QImage::width() is not inlined
  QImage out(rgb.size(), QImage::Format_Indexed8);
  if (rgb.isNull() || out.isNull()) return std::nullopt;
  QList<QRgb> table;
  QRgb last = 0;
  uchar lastIndex = 0;
  bool haveLast = false;
  for (int y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const QRgb c = src[x] | 0xFF000000u;
      if (!haveLast || c != last) {
        const qsizetype i = table.indexOf(c);
        if (i >= 0) {
          lastIndex = static_cast<uchar>(i);
        } else {
          if (table.size() == 256) return QImage();
          lastIndex = static_cast<uchar>(table.size());
          table.append(c);
        }
        last = c;
        haveLast = true;
      }
      dst[x] = lastIndex;
    }
  }
  out.setColorTable(table);
  if (table.size() > 2) return out;
  // Two colours (a map without the band): 1 bit per pixel, an eighth of the rows to filter
  // and compress.
  QImage mono(out.size(), QImage::Format_Mono);
  if (mono.isNull()) return std::nullopt;
  mono.setColorTable(table);
  mono.fill(0);
  for (int y = 0; y < height; ++y) {
    const uchar* src = out.constScanLine(y);
    uchar* dst = mono.scanLine(y);
    for (int x = 0; x < width; ++x)
      if (src[x] != 0) dst[x >> 3] = static_cast<uchar>(dst[x >> 3] | (0x80 >> (x & 7)));
  }
  return mono;
}

}  // namespace

// An 8-bit palette PNG encodes about five times faster than 24-bit RGB, and is smaller.
// Quality 80 is zlib level 1 in Qt's writer: the flat colours compress well even so.
QByteArray encodePng(const QImage& picture) {
  if (picture.isNull()) return {};
  const std::optional<QImage> indexed = exactPalette(picture);
  if (!indexed) return {};
  return encode(indexed->isNull() ? picture : *indexed, "png", 80);
}

QByteArray encodePng(const QImage& picture, int level) {
  // Qt's writer sets zlib's level to (100 - quality) * 9 / 91, truncated.
  const int quality = 100 - (std::clamp(level, 0, 9) * 91 + 8) / 9;
  if (picture.isNull()) return {};
  const std::optional<QImage> indexed = exactPalette(picture);
  if (!indexed) return {};
  return encode(indexed->isNull() ? picture : *indexed, "png", quality);
}

// Qt writes a Format_MonoLSB image as raw PBM (P4): 1 bit per pixel, 1 = black.
QByteArray encodePbm(const QImage& map) {
  return map.isNull() ? QByteArray() : encode(map, "pbm", -1);
}

}  // namespace render
