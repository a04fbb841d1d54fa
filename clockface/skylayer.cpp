// The sky layer: the twilight picture, the Sun's and the Moon's markers; see skylayer.h.
#include "clockface/skylayer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"

namespace clockface {
namespace {

constexpr int kMaxSide = 16384;  // pixels, as the renderer's largest picture
constexpr auto kNothingDrawn = static_cast<sky::Light>(0xFF);

constexpr QRgb kWhiteRgb = 0xFFFFFFFF;
constexpr QRgb kBlackRgb = 0xFF000000;

// 4 x 4 ordered dither thresholds: a pixel is white where its threshold is below the density.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Where a point of the Earth falls in a width x height picture, in pixel units from its top
// left corner (pixel (x, y) covers [x, x + 1) x [y, y + 1)).
QPointF pixelOf(sky::Geo g, int width, int height) {
  return {(g.lon + 180.0) / 360.0 * width, (90.0 - g.lat) / 180.0 * height};
}

// Calls paint(x, y, dx, dy) for every pixel of area within reach of a marker of outer radius
// reach centred at the area's point p, and again at the other edge when it crosses one
// (wrapShifts: a marker on the antimeridian shows at both edges); dx, dy are from the centre to
// the pixel's centre.
template <typename Paint>
void eachPixelNear(QImage& target, const QRect& area, QPointF p, double reach, Paint paint) {
  if (target.depth() != 32) return;
  const QRect clip = area.intersected(target.rect());
  for (const int shift : wrapShifts(area, area.left() + p.x(), reach)) {
    const double cx = p.x() + shift, cy = p.y();
    const int x0 = std::max(clip.left(), area.left() + static_cast<int>(std::floor(cx - reach)));
    const int x1 = std::min(clip.right(), area.left() + static_cast<int>(std::ceil(cx + reach)));
    const int y0 = std::max(clip.top(), area.top() + static_cast<int>(std::floor(cy - reach)));
    const int y1 = std::min(clip.bottom(), area.top() + static_cast<int>(std::ceil(cy + reach)));
    for (int y = y0; y <= y1; ++y) {
      auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
      for (int x = x0; x <= x1; ++x) {
        const double dx = x - area.left() + 0.5 - cx, dy = y - area.top() + 0.5 - cy;
        paint(row[x], dx, dy);
      }
    }
  }
}

// The two rings round every marker, w px each (1 on a map at its own size): black inside,
// white outside. Returns true for a pixel inside the disc, which the caller paints.
bool ring(QRgb& pixel, double d, double r, double w) {
  if (d <= r) return true;
  if (d <= r + w) {
    pixel = kBlackRgb;
  } else if (d <= r + 2.0 * w) {
    pixel = kWhiteRgb;
  }
  return false;
}

// A marker's radius on area, target pixels, for scale target pixels per map pixel.
double scaledRadius(const QRect& area, double scale) {
  return markerRadius(static_cast<int>(std::lround(area.height() / scale))) * scale;
}

}  // namespace

QRgb twilightTone(sky::Light light, bool coast, int x, int y, Look look) {
  // The coastline is dark where the ground is light (day, civil twilight: half or more of
  // the tone) and light where it is dark.
  if (coast) return light >= sky::Light::Civil ? kBlackRgb : kWhiteRgb;
  if (look == Look::Colour) {
    const int g = sky::pgmValue(light);
    return qRgb(g, g, g);
  }
  return kBayer[y & 3][x & 3] < kStippleDensity[static_cast<int>(light)] ? kWhiteRgb : kBlackRgb;
}

bool TwilightPicture::resize(int width, int height, Look look) {
  if (raster_ && width == width_ && height == height_ && look == look_) return true;
  raster_.reset();
  classes_.clear();
  drawn_.clear();
  coast_.clear();
  width_ = height_ = 0;
  look_ = look;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return false;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  try {
    classes_.resize(w * h);
    drawn_.assign(w * h, kNothingDrawn);
    coast_.resize(w * h);
    raster_ = platform::Raster::createColour(width, height);
  } catch (const std::bad_alloc&) {
    raster_.reset();
  }
  if (!raster_ || raster_->image().isNull()) {
    raster_.reset();
    classes_ = {};
    drawn_ = {};
    coast_ = {};
    return false;
  }
  width_ = width;
  height_ = height;
  // The coastline under each pixel's centre, as the classic map is stretched.
  std::vector<int> sourceColumn(w);
  for (std::size_t x = 0; x < w; ++x) {
    sourceColumn[x] = static_cast<int>((2 * static_cast<long long>(x) + 1) * kMapWidth / (2LL * width));
  }
  for (std::size_t y = 0; y < h; ++y) {
    const auto sy = static_cast<int>((2 * static_cast<long long>(y) + 1) * kMapHeight / (2LL * height));
    const unsigned char* bits = large_map_bits + sy * kMapBytesPerRow;
    for (std::size_t x = 0; x < w; ++x) {
      const int sx = sourceColumn[x];
      coast_[y * w + x] = static_cast<std::uint8_t>((bits[sx >> 3] >> (sx & 7)) & 1);
    }
  }
  return true;
}

long TwilightPicture::update(sky::Geo subsolar) {
  changed_ = QRect();
  if (!raster_ || !sky::fillLight(subsolar, width_, height_, classes_)) return 0;
  QImage& image = raster_->image();
  const auto w = static_cast<std::size_t>(width_);
  long written = 0;
  int left = width_, right = -1, top = height_, bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
    bool rowChanged = false;
    for (int x = 0; x < width_; ++x) {
      const std::size_t i = row + static_cast<std::size_t>(x);
      if (classes_[i] == drawn_[i]) continue;
      drawn_[i] = classes_[i];
      pixels[x] = twilightTone(classes_[i], coast_[i] != 0, x, y, look_);
      ++written;
      left = std::min(left, x);
      right = std::max(right, x);
      rowChanged = true;
    }
    if (rowChanged) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (written > 0) changed_ = QRect(QPoint(left, top), QPoint(right, bottom));
  return written;
}

void drawPicture(platform::Surface& dc, const QRect& area, const TwilightPicture& picture,
                 platform::RasterOp op) {
  if (!picture.raster()) return;
  auto mem = platform::Surface::createCompatible();
  mem->attach(picture.raster());
  dc.stretchCopy(area.x(), area.y(), area.width(), area.height(), *mem, 0, 0, picture.width(),
                 picture.height(), op);
  mem->attach(nullptr);
}

double markerRadius(int height) {
  return std::max(3.5, height / 64.0);
}

QRect markerBounds(const QRect& area, sky::Geo point) {
  const double reach = markerRadius(area.height()) + 2.0;
  const QPointF p = pixelOf(point, area.width(), area.height());
  const int x0 = area.left() + static_cast<int>(std::floor(p.x() - reach));
  const int x1 = area.left() + static_cast<int>(std::ceil(p.x() + reach));
  const int y0 = area.top() + static_cast<int>(std::floor(p.y() - reach));
  const int y1 = area.top() + static_cast<int>(std::ceil(p.y() + reach));
  QRect box(QPoint(x0, y0), QPoint(x1, y1));
  if (x0 < area.left() || x1 > area.right()) {
    box.setLeft(area.left());
    box.setRight(area.right());
  }
  return box.intersected(area);
}

void drawSunMarker(QImage& target, const QRect& area, sky::Geo subsolar, double scale) {
  const double r = scaledRadius(area, scale);
  const double dot = std::max(0.75 * scale, r / 3.0);
  eachPixelNear(target, area, pixelOf(subsolar, area.width(), area.height()), r + 2.0 * scale,
                [&](QRgb& pixel, double dx, double dy) {
                  const double d = std::hypot(dx, dy);
                  if (ring(pixel, d, r, scale)) pixel = d <= dot ? kBlackRgb : kWhiteRgb;
                });
}

void drawMoonMarker(QImage& target, const QRect& area, sky::Geo sublunar, const sky::MoonPhase& phase,
                    double scale) {
  const double r = scaledRadius(area, scale);
  const double cosPhaseAngle = 2.0 * std::clamp(phase.illumination, 0.0, 1.0) - 1.0;
  const bool waxing = phase.elongation < 180.0;
  eachPixelNear(target, area, pixelOf(sublunar, area.width(), area.height()), r + 2.0 * scale,
                [&](QRgb& pixel, double dx, double dy) {
                  if (!ring(pixel, std::hypot(dx, dy), r, scale)) return;
                  // Half-width of the disc's row; the terminator crosses it at +- w cos i.
                  const double w = std::sqrt(std::max(0.0, r * r - dy * dy));
                  const bool lit = waxing ? dx >= -w * cosPhaseAngle : dx <= w * cosPhaseAngle;
                  pixel = lit ? kWhiteRgb : kBlackRgb;
                });
}

bool drawSky(platform::Surface& dc, const QRect& area, double utc, SkyLayers layers, Look look,
             platform::RasterOp op) {
  QImage* target = dc.target();
  if (!target || target->depth() != 32) return false;
  if (layers.twilight) {
    TwilightPicture picture;
    if (!picture.resize(area.width(), area.height(), look)) return false;
    picture.update(sky::subSolarPoint(utc));
    drawPicture(dc, area, picture, op);
  }
  if (layers.sun) drawSunMarker(*target, area, sky::subSolarPoint(utc));
  if (layers.moon) drawMoonMarker(*target, area, sky::subLunarPoint(utc), sky::moonPhase(utc));
  return true;
}

}  // namespace clockface
