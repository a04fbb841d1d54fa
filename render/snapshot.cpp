#include "render/snapshot.h"

#include <QBuffer>
#include <QImageWriter>

#include "bitmaps/bitmaps.h"
#include "daynight/daynight.h"
#include "shell/clockface.h"

namespace render {
namespace {

// The clock record for `when`, as a fresh makeClockContext would leave it. There is one
// record for the process (clockblock); it is made once and afterwards only reset, so that
// drawing many pictures in one process does not allocate a pair of tables each time. The
// tables need no clearing: the first updimage on a record with drawnCol -1 clears `table`
// and projects into `oldtable`.
clockstate* freshClock(std::int64_t when) {
  clockstate* s = (clockblock.table == nullptr) ? makeClockContext(kMapWidth, kMapHeight) : &clockblock;
  s->width = kMapWidth;
  s->height = kMapHeight;
  s->drawnCol = -1;
  s->projectedAt = -1;
  s->now = when;
  return s;
}

// The map raster with coastlines and the shading for s->now.
std::unique_ptr<platform::Raster> shadedMap(clockstate* s) {
  auto map = platform::Raster::createMono(kMapWidth, kMapHeight);
  auto mem = platform::Surface::createCompatible();
  mem->attach(map.get());
  renderCoastline(*mem);
  updimage(*mem, s);
  mem->attach(nullptr);
  return map;
}

}  // namespace

QImage renderPicture(std::int64_t when, int width, int height, bool showTime, bool invert, int bandHeight) {
  clockstate* s = freshClock(when);
  auto map = shadedMap(s);
  auto band = platform::Raster::createColour(kMapWidth, bandHeight);
  const platform::RasterOp op = invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;

  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::white);  // the window class's background; both copies cover it entirely
  platform::Surface dc(&picture);
  // The order of the window's Paint: band, then map.
  clockface::drawText(dc, width, height, *band, showTime, bandHeight, op, s);
  clockface::drawImage(dc, width, height, *map, showTime, bandHeight, op);
  return picture;
}

QImage renderMap(std::int64_t when, bool invert) {
  auto map = shadedMap(freshClock(when));
  QImage image = map->image();
  if (invert) image.invertPixels();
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

}  // namespace

// PNG quality 0 .. 100 trades size for speed (Qt maps it to zlib's level 9 .. 0); the
// picture's few flat colours compress well even at low levels.
QByteArray encodePng(const QImage& picture) { return encode(picture, "png", 80); }

// Qt writes a Format_MonoLSB image as raw PBM (P4): 1 bit per pixel, 1 = black.
QByteArray encodePbm(const QImage& map) { return encode(map, "pbm", -1); }

}  // namespace render
