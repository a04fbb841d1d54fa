#include "surface/surface.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "surface/glyphs_p.h"

namespace platform {

namespace {

constexpr QRgb kOpaque = 0xFF000000u;
constexpr QRgb kRgbMask = 0x00FFFFFFu;

// 0x00BBGGRR -> opaque 0xFFRRGGBB.
QRgb toQRgb(Colour c) {
  return kOpaque | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// 0xAARRGGBB -> 0x00BBGGRR (alpha dropped).
Colour fromQRgb(QRgb p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// The nearer of black and white for a monochrome pixel: white when r + g + b >= 383, the
// midpoint of 0 and 765. The sum of the three low bytes does not depend on their order, so
// this serves a QRgb and a Colour alike.
bool isWhite(std::uint32_t p) {
  return ((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu) >= 383u;
}

QColor toQColor(Colour c) {
  return QColor::fromRgb(toQRgb(c));
}

// How the bytes of an image are laid out, as far as our own loops care.
enum class Layout {
  None,   // no image, or a format nothing here draws on
  Mono,   // Format_MonoLSB: bit x & 7 of byte x >> 3, 1 = white
  Rgb32,  // 32-bit 0xAARRGGBB words, alpha 0xFF (RGB32, ARGB32, ARGB32_Premultiplied)
};

Layout layoutOf(const QImage* img) {
  if (img == nullptr || img->isNull()) return Layout::None;
  switch (img->format()) {
    case QImage::Format_MonoLSB:
      return Layout::Mono;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return Layout::Rgb32;
    default:
      return Layout::None;
  }
}

bool monoBit(const uchar* row, int x) {
  return ((row[x >> 3] >> (x & 7)) & 1u) != 0;
}

// Without branches: the shading flips pixels whose values a branch predictor cannot guess.
void setMonoBit(uchar* row, int x, bool white) {
  const unsigned bit = static_cast<unsigned>(x & 7);
  const unsigned cleared = row[x >> 3] & ~(1u << bit);
  row[x >> 3] = static_cast<uchar>(cleared | (static_cast<unsigned>(white) << bit));
}

// Sets columns [x0, x1) of a MonoLSB row: partial bytes bit by bit, whole bytes at once.
void fillMonoSpan(uchar* row, int x0, int x1, bool white) {
  while (x0 < x1 && (x0 & 7) != 0) setMonoBit(row, x0++, white);
  const int whole = (x1 - x0) >> 3;
  if (whole > 0) {
    std::memset(row + (x0 >> 3), white ? 0xFF : 0x00, static_cast<std::size_t>(whole));
    x0 += whole << 3;
  }
  while (x0 < x1) setMonoBit(row, x0++, white);
}

// Fills [x0, x1) x [y0, y1) of img with p, clipped to the image.
void fillRect(QImage& img, int x0, int y0, int x1, int y1, QRgb p) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, img.width());
  y1 = std::min(y1, img.height());
  if (x0 >= x1 || y0 >= y1) return;
  const Layout layout = layoutOf(&img);
  for (int y = y0; y < y1; ++y) {
    switch (layout) {
      case Layout::Mono:
        fillMonoSpan(img.scanLine(y), x0, x1, isWhite(p));
        break;
      case Layout::Rgb32: {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(row + x0, row + x1, p);
        break;
      }
      case Layout::None:
        return;
    }
  }
}

bool haveGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString toQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Source index (relative to the rectangle's origin) under the centre of destination index i
// when n source pixels are spread over m destination pixels: floor((i + 1/2)·n/m).
int centreSample(int i, int n, int m) {
  return static_cast<int>((2 * static_cast<long long>(i) + 1) * n / (2 * static_cast<long long>(m)));
}

// Reads one pixel of a known layout as an opaque QRgb.
struct MonoRead {
  static QRgb get(const uchar* row, int x) { return monoBit(row, x) ? 0xFFFFFFFFu : kOpaque; }
};
struct Rgb32Read {
  static QRgb get(const uchar* row, int x) { return reinterpret_cast<const QRgb*>(row)[x] | kOpaque; }
};

// The clipped part of a stretch: destination columns firstX .. firstX + srcCols.size() - 1
// take source columns srcCols; likewise for rows.
struct StretchPlan {
  int firstX = 0;
  std::vector<int> srcCols;
  int firstY = 0;
  std::vector<int> srcRows;
};

// Destination indices d0 + i (0 <= i < m) inside [0, dLimit) whose source s0 + centreSample
// lies inside [0, sLimit). Both are increasing in i, so the valid indices are contiguous.
void planAxis(int d0, int m, int dLimit, int s0, int n, int sLimit, int& first, std::vector<int>& src) {
  src.clear();
  first = 0;
  const int i0 = std::max(0, -d0);
  const int i1 = static_cast<int>(std::min<long long>(m, static_cast<long long>(dLimit) - d0));
  for (int i = i0; i < i1; ++i) {
    const long long s = s0 + static_cast<long long>(centreSample(i, n, m));
    if (s < 0) continue;
    if (s >= sLimit) break;
    if (src.empty()) first = d0 + i;
    src.push_back(static_cast<int>(s));
  }
}

// A stretch onto a 32-bit colour image; gives the rectangle written.
template <class Read>
QRect stretchRowsToRgb32(const QImage& src, QImage& dst, const StretchPlan& plan, QRgb xorMask) {
  const std::size_t count = plan.srcCols.size();
  const QRgb* previous = nullptr;
  int previousSrcRow = -1;
  for (std::size_t j = 0; j < plan.srcRows.size(); ++j) {
    const int sy = plan.srcRows[j];
    QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(plan.firstY + static_cast<int>(j))) + plan.firstX;
    if (sy == previousSrcRow) {
      std::memcpy(out, previous, count * sizeof(QRgb));  // an enlarged row repeats the one above
    } else {
      const uchar* in = src.constScanLine(sy);
      for (std::size_t k = 0; k < count; ++k) out[k] = Read::get(in, plan.srcCols[k]) ^ xorMask;
    }
    previous = out;
    previousSrcRow = sy;
  }
  return QRect(plan.firstX, plan.firstY, static_cast<int>(count), static_cast<int>(plan.srcRows.size()));
}

}  // namespace

const Brush Surface::kStockBrush{kWhite};

std::unique_ptr<Raster> Raster::createMono(int width, int height) {
  QImage image(width, height, QImage::Format_MonoLSB);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  return std::unique_ptr<Raster>(new Raster(std::move(image)));
}

std::unique_ptr<Raster> Raster::createColour(int width, int height) {
  return std::unique_ptr<Raster>(new Raster(QImage(width, height, QImage::Format_RGB32)));
}

std::unique_ptr<Surface> Surface::createCompatible() {
  return std::unique_ptr<Surface>(new Surface());
}

Surface::Surface(QImage* target) : external_(target) {}

Surface::~Surface() = default;

Raster* Surface::attach(Raster* r) {
  Raster* previous = raster_;
  raster_ = r;
  return previous;
}

QImage* Surface::target() const {
  if (raster_ != nullptr) return &raster_->image();
  return external_;
}

std::optional<Surface::MonoPixels> Surface::monoPixels() {
  if (raster_ == nullptr || layoutOf(&raster_->image_) != Layout::Mono) return std::nullopt;
  QImage& image = raster_->image_;
  MonoPixels p;
  p.bits_ = image.bits();  // detaches a shared image, so writes never reach someone else's copy
  p.bytesPerLine_ = image.bytesPerLine();
  p.width_ = image.width();
  p.height_ = image.height();
  return p;
}

int Surface::width() const {
  const QImage* img = target();
  return img != nullptr ? img->width() : 0;
}

int Surface::height() const {
  const QImage* img = target();
  return img != nullptr ? img->height() : 0;
}

namespace {

bool inside(int x, int y, int width, int height) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(height);
}

}  // namespace

void Surface::setPixel(int x, int y, Colour c) {
  QImage* img = target();
  if (img == nullptr || !inside(x, y, img->width(), img->height())) return;
  const Layout layout = layoutOf(img);
  if (layout == Layout::None) return;
  if (raster_ == nullptr) drawn_ |= QRect(x, y, 1, 1);
  // scanLine() detaches a shared image first, so a copy taken earlier keeps its pixels.
  uchar* row = img->scanLine(y);
  if (layout == Layout::Mono)
    setMonoBit(row, x, isWhite(c));
  else
    reinterpret_cast<QRgb*>(row)[x] = toQRgb(c);
}

Colour Surface::getPixel(int x, int y) const {
  const QImage* img = target();
  if (img == nullptr || !inside(x, y, img->width(), img->height())) return kBlack;
  const Layout layout = layoutOf(img);
  const uchar* row = img->constScanLine(y);
  if (layout == Layout::Mono) return monoBit(row, x) ? kWhite : kBlack;
  if (layout == Layout::Rgb32) return fromQRgb(reinterpret_cast<const QRgb*>(row)[x]);
  return kBlack;
}

const Brush* Surface::selectBrush(const Brush* b) {
  const Brush* previous = brush_;
  brush_ = b != nullptr ? b : &kStockBrush;
  return previous;
}

void Surface::rectangle(int left, int top, int right, int bottom) {
  QImage* img = target();
  if (img == nullptr || right <= left || bottom <= top) return;
  // The pen covers the whole rectangle first; the brush then fills what lies inside the
  // 1-pixel outline, so no pixel is written with a blend of the two.
  fillRect(*img, left, top, right, bottom, toQRgb(kBlack));
  fillRect(*img, left + 1, top + 1, right - 1, bottom - 1, toQRgb(brush_->colour));
  drawn_ |= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & img->rect();
}

Size Surface::textExtent(std::string_view text) const {
  if (!haveGuiApplication()) return {0, 0};
  if (glyphs::Face::covers(text)) {
    glyphs::Face& face = glyphs::faceFor(font_);
    return {face.width(text), face.height()};
  }
  const QFontMetrics metrics(glyphs::drawingFont(font_));
  return {metrics.horizontalAdvance(toQString(text)), metrics.height()};
}

void Surface::textOut(int x, int y, std::string_view text) {
  QImage* img = target();
  if (img == nullptr || !haveGuiApplication()) return;
  if (glyphs::Face::covers(text)) {
    textOutByGlyphs(*img, x, y, text);
    return;
  }
  // Other text is laid out by Qt, on a colour image only: nothing draws it into a raster of
  // two colours, where Qt's painter would dither.
  if (layoutOf(img) != Layout::Rgb32) return;
  const QFont f = glyphs::drawingFont(font_);
  const QFontMetrics metrics(f);
  const QString s = toQString(text);
  const int w = metrics.horizontalAdvance(s);
  const int h = metrics.height();
  if (w <= 0 || h <= 0) return;
  drawn_ |= QRect(x, y, w, h) & img->rect();
  QPainter painter(img);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(QRect(x, y, w, h), toQColor(backgroundColour_));
  painter.setClipRect(QRect(x, y, w, h));  // accents and tails stay in the box
  painter.setFont(f);
  painter.setPen(toQColor(textColour_));
  painter.drawText(x, y + metrics.ascent(), s);
}

void Surface::textOutByGlyphs(QImage& img, int x, int y, std::string_view text) {
  glyphs::Face& face = glyphs::faceFor(font_);
  const int w = face.width(text);
  const int h = face.height();
  const Layout layout = layoutOf(&img);
  if (w <= 0 || h <= 0 || layout == Layout::None) return;
  drawn_ |= QRect(x, y, w, h) & img.rect();
  fillRect(img, x, y, x + w, y + h, toQRgb(backgroundColour_));

  const QRgb ink = toQRgb(textColour_);
  uchar* bits = img.bits();
  const qsizetype stride = img.bytesPerLine();
  const int width = img.width();
  const int height = img.height();
  face.forEachInk(text, w, [&](int i, int j) {
    const int px = x + i;
    const int py = y + j;
    if (px < 0 || px >= width || py < 0 || py >= height) return;
    uchar* row = bits + py * stride;
    if (layout == Layout::Mono)
      setMonoBit(row, px, isWhite(ink));
    else
      reinterpret_cast<QRgb*>(row)[px] = ink;
  });
}

void Surface::stretchCopy(int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                          RasterOp op) {
  QImage* to = target();
  const QImage* from = src.target();
  const Layout toLayout = layoutOf(to);
  const Layout fromLayout = layoutOf(from);
  if (toLayout != Layout::Rgb32 || (fromLayout != Layout::Mono && fromLayout != Layout::Rgb32)) return;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

  StretchPlan plan;
  planAxis(dx, dw, to->width(), sx, sw, from->width(), plan.firstX, plan.srcCols);
  planAxis(dy, dh, to->height(), sy, sh, from->height(), plan.firstY, plan.srcRows);
  if (plan.srcCols.empty() || plan.srcRows.empty()) return;

  const QRgb xorMask = op == RasterOp::NotSrcCopy ? kRgbMask : 0u;
  drawn_ |= fromLayout == Layout::Mono ? stretchRowsToRgb32<MonoRead>(*from, *to, plan, xorMask)
                                       : stretchRowsToRgb32<Rgb32Read>(*from, *to, plan, xorMask);
}

int displayColours() {
  constexpr int kTrueColour = 1 << 24;
  if (!haveGuiApplication()) return kTrueColour;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return kTrueColour;
  const int depth = screen->depth();
  if (depth <= 1) return 2;
  if (depth >= 24) return kTrueColour;
  return 1 << depth;
}

}  // namespace platform
