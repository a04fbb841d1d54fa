// Glyph-by-glyph text; see glyphs_p.h.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "surface/glyphs_p.h"

namespace platform::glyphs {

namespace {

constexpr std::size_t kFacesKept = 4;

// Most recently used first. Cleared by a post routine when the application object is
// destroyed, so that no font outlives the font database it came from.
std::vector<std::unique_ptr<Face>>& faces() {
  static std::vector<std::unique_ptr<Face>> kept;
  return kept;
}

void dropFaces() {
  faces().clear();
}

}  // namespace

QFont drawingFont(const QFont& f) {
  QFont g = f;
  g.setStyleStrategy(QFont::NoAntialias);
  g.setKerning(false);
  return g;
}

Face::Face(const QFont& f) : requested_(f), drawing_(drawingFont(f)) {
  const QFontMetrics metrics(drawing_);
  height_ = metrics.height();
  ascent_ = metrics.ascent();
  glyphs_.resize(static_cast<std::size_t>(kLast - kFirst + 1));
}

bool Face::covers(std::string_view text) {
  for (const char c : text) {
    if (c < kFirst || c > kLast) return false;
  }
  return true;
}

int Face::width(std::string_view text) {
  std::int64_t sum64 = 0;
  for (const char c : text) sum64 += glyph(c).advance64;
  return static_cast<int>((sum64 + 32) >> 6);
}

const Face::Glyph& Face::glyph(char c) {
  Glyph& g = glyphs_[static_cast<std::size_t>(c - kFirst)];
  if (g.made) return g;
  g.made = true;
  const QString s(QChar::fromLatin1(c));
  // Advances are multiples of 1/64 pixel; the rounding only removes floating-point noise.
  g.advance64 = static_cast<std::int32_t>(std::lround(QFontMetricsF(drawing_).horizontalAdvance(s) * 64.0));
  if (height_ <= 0) return g;

  // Room on either side for glyphs that reach beyond their advance (italics, 'j').
  const int pad = height_;
  const int advance = static_cast<int>((g.advance64 + 63) >> 6);
  QImage mask(advance + 2 * pad, height_, QImage::Format_RGB32);
  mask.fill(Qt::white);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(drawing_);
    painter.setPen(Qt::black);
    painter.drawText(pad, ascent_, s);
  }
  for (int y = 0; y < mask.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < mask.width(); ++x) {
      if (qGray(row[x]) < 128) {
        g.dx.push_back(static_cast<std::int16_t>(x - pad));
        g.dy.push_back(static_cast<std::int16_t>(y));
      }
    }
  }
  return g;
}

Face& faceFor(const QFont& f) {
  auto& kept = faces();
  if (kept.empty()) qAddPostRoutine(dropFaces);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if ((*it)->font() == f) {
      if (it != kept.begin()) std::rotate(kept.begin(), it, it + 1);
      return *kept.front();
    }
  }
  if (kept.size() == kFacesKept) kept.pop_back();
  kept.insert(kept.begin(), std::make_unique<Face>(f));
  return *kept.front();
}

}  // namespace platform::glyphs
