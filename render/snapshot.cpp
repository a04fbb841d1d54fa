#include "render/snapshot.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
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

// Qt writes a Format_MonoLSB image as raw PBM (P4): 1 bit per pixel, 1 = black.
QByteArray encodePbm(const QImage& map) {
  return map.isNull() ? QByteArray() : encode(map, "pbm", -1);
}

}  // namespace render
