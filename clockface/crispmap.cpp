// The map drawn at a picture's own size; see crispmap.h.
#include "clockface/crispmap.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "bitmaps/coastlines.h"
#include "clockface/clockface.h"
#include "clockface/skylayer.h"
#include "daynight/daynight.h"

namespace clockface {

namespace {

constexpr QRgb kSea = 0xFF000000;     // unlit sea, black
constexpr QRgb kCoast = 0xFFFFFFFF;   // unlit coast (and land when filled), white
constexpr QRgb kInvert = 0x00FFFFFF;  // XOR mask turning black into white and back

bool drawable(const QImage& image) {
  const QImage::Format f = image.format();
  return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
          f == QImage::Format_ARGB32_Premultiplied) &&
         image.width() >= 2 && image.height() >= 2 && image.width() <= kCrispMaxSide &&
         image.height() <= kCrispMaxSide;
}

// Inverts pixels [x0, x1) of a row.
void invertRun(QRgb* row, int x0, int x1) {
  for (int x = x0; x < x1; ++x) row[x] ^= kInvert;
}

// Inverts the lit pixels of the whole image: the half-width table projected at the image's
// own size, each lit row's span centred on the sub-sun column and wrapping at the edges.
void invertLit(QImage& image, double dec, double meridian) {
  const int width = image.width(), height = image.height();
  std::vector<int16_t> table(static_cast<std::size_t>(height));
  projillum(table.data(), static_cast<int16_t>(width), static_cast<int16_t>(height), dec);
  // As the clock's update: truncated, and width itself when the meridian is 360.
  const int col = static_cast<int>((width / 360.0) * meridian);
  for (int y = 0; y < height; ++y) {
    const int half = table[static_cast<std::size_t>(y)];
    if (half < 0) continue;
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    if (half >= width / 2) {
      invertRun(row, 0, width);  // fully lit; with an odd width, the last column too
      continue;
    }
    int left = (col - half) % width;
    if (left < 0) left += width;
    const int right = left + 2 * half;
    invertRun(row, left, std::min(right, width));
    if (right > width) invertRun(row, 0, right - width);
  }
}

void drawLand(QImage& image, const CrispOptions& options) {
  const bitmaps::Coastlines& world = bitmaps::coastlines();
  // Degrees to device pixels: longitude -180 .. 180 across, latitude 90 .. -90 down.
  const QTransform toPixels =
      QTransform::fromScale(image.width() / 360.0, -image.height() / 180.0).translate(180.0, -90.0);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setTransform(toPixels, false);
    if (options.land) painter.fillPath(world.land, QColor::fromRgb(kCoast));
    if (options.coast) {
      QPen pen(QColor::fromRgb(kCoast), 0);  // cosmetic: one device pixel whatever the scale
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      for (const QPolygonF& line : world.coasts) painter.drawPolyline(line);
    }
  }
  if (!options.coast) return;
  // An island less than about a pixel across can pass between the pixel centres and leave no
  // pixel of its line (or its land): it gets the pixel under its first vertex, as the classic
  // bitmap gives every island at least one.
  const int width = image.width(), height = image.height();
  for (const QPolygonF& line : world.coasts) {
    const QRectF box = toPixels.mapRect(line.boundingRect());
    if (box.width() >= 2.0 || box.height() >= 2.0) continue;
    const QPointF at = toPixels.map(line.first());
    const int x = std::clamp(static_cast<int>(at.x()), 0, width - 1);
    const int y = std::clamp(static_cast<int>(at.y()), 0, height - 1);
    reinterpret_cast<QRgb*>(image.scanLine(y))[x] = kCoast;
  }
}

}  // namespace

bool drawCrispMap(QImage& target, std::int64_t when, const CrispOptions& options) {
  if (!drawable(target)) return false;
  if (options.twilight) return CrispMapper(options).draw(target, when);
  double dec = 0, meridian = 0;
  if (!shadingSun(when, &dec, &meridian)) return false;
  // Drawn in device pixels; the ratio is the caller's and is given back.
  const qreal dpr = target.devicePixelRatio();
  target.setDevicePixelRatio(1.0);
  target.fill(kSea);
  drawLand(target, options);
  invertLit(target, dec, meridian);
  target.setDevicePixelRatio(dpr);
  return true;
}

bool CrispMapper::layerFor(const QImage& target) {
  if (layer_.size() == target.size() && layer_.format() == target.format()) return true;
  layer_ = QImage(target.size(), target.format());
  if (layer_.isNull()) return false;  // out of memory
  layer_.fill(kSea);
  drawLand(layer_, options_);
  return true;
}

bool CrispMapper::draw(QImage& target, std::int64_t when) {
  if (!drawable(target)) return false;
  if (options_.twilight)
    return drawTwilight(target, sky::subSolarPoint(static_cast<double>(when)), options_.look);
  double dec = 0, meridian = 0;
  if (!shadingSun(when, &dec, &meridian) || !layerFor(target)) return false;
  const auto rowBytes = static_cast<std::size_t>(target.width()) * sizeof(QRgb);
  for (int y = 0; y < target.height(); ++y)
    std::memcpy(target.scanLine(y), layer_.constScanLine(y), rowBytes);
  invertLit(target, dec, meridian);
  return true;
}

bool CrispImage::draw(platform::Surface& dc, int clientWidth, int clientHeight, bool showTime, int bandHeight,
                      platform::RasterOp op, std::int64_t when) {
  const int height = clientHeight - (showTime ? bandOnScreen(bandHeight, clientHeight) : 0);
  if (clientWidth < 2 || height < 2 || clientWidth > kCrispMaxSide || height > kCrispMaxSide) return false;
  if (map_.size() != QSize(clientWidth, height)) {
    map_ = QImage(clientWidth, height, QImage::Format_RGB32);
    if (map_.isNull()) return false;  // out of memory
  }
  if (!mapper_.draw(map_, when)) return false;
  platform::Surface src(&map_);
  dc.stretchCopy(0, 0, clientWidth, height, src, 0, 0, clientWidth, height, op);
  return true;
}

bool CrispImage::drawInto(QImage& target, platform::RasterOp op, std::int64_t when) {
  if (!mapper_.draw(target, when)) return false;
  if (op == platform::RasterOp::NotSrcCopy) target.invertPixels();
  return true;
}

bool CrispMapper::drawTwilight(QImage& target, sky::Geo subsolar, Look look) {
  if (!drawable(target) || !layerFor(target)) return false;
  const int width = target.width(), height = target.height();
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<sky::Light[]> classes(new (std::nothrow) sky::Light[count]);
  if (classes == nullptr || !sky::fillLight(subsolar, width, height, std::span(classes.get(), count)))
    return false;
  for (int y = 0; y < height; ++y) {
    const auto* coast = reinterpret_cast<const QRgb*>(layer_.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
    const sky::Light* light = classes.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (int x = 0; x < width; ++x) row[x] = twilightTone(light[x], coast[x] == kCoast, x, y, look);
  }
  return true;
}

QImage crispMap(std::int64_t when, int width, int height, qreal dpr, const CrispOptions& options) {
  if (!(dpr > 0) || width <= 0 || height <= 0) return {};
  const double w = width * dpr, h = height * dpr;
  if (w > kCrispMaxSide || h > kCrispMaxSide) return {};
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (image.isNull()) return {};  // out of memory
  image.setDevicePixelRatio(dpr);
  if (!drawCrispMap(image, when, options)) return {};
  return image;
}

}  // namespace clockface
