// Text for the drawing surfaces, glyph by glyph. Each printable ASCII character of a font is
// drawn once with Qt, without antialiasing, and kept as the pixels it covers and its advance;
// a line is then laid out at the sum of its characters' advances, without kerning, and every
// glyph's pixels are set at its pen position. That is, pixel for pixel, what Qt draws for the
// line in the same font with kerning off, without shaping the line again: the clock redraws its
// time line every second, and shaping it was most of the idle clock's own work.
// Internal to surface/.
#pragma once

#include <QFont>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform::glyphs {

// A font as the surfaces draw text in it: no antialiasing (a pixel is ink or not) and no
// kerning (a line is as wide as its characters' advances).
QFont drawingFont(const QFont& f);

class Face {
 public:
  // f as given to a surface; drawn as drawingFont(f).
  explicit Face(const QFont& f);

  const QFont& font() const { return requested_; }
  int height() const { return height_; }

  // Whether this face can lay out text: printable ASCII only. Other text goes through Qt's
  // own layout (which needs shaping) in the same drawing font.
  static bool covers(std::string_view text);

  // Width of the line in pixels: the sum of its advances, rounded to the nearest pixel.
  // text must be covered.
  int width(std::string_view text);

  // Calls ink(x, y) for every pixel that the glyphs of text cover when the line's box has its
  // top-left corner at (0, 0); only pixels inside the box (boxWidth x height(), boxWidth being
  // width(text), which the caller has already) are given. text must be covered.
  template <class Ink>
  void forEachInk(std::string_view text, int boxWidth, Ink ink);

 private:
  struct Glyph {
    bool made = false;
    std::int32_t advance64 = 0;  // in 1/64 pixel, as Qt keeps advances
    // Covered pixels, relative to the pen at the top of the line box.
    std::vector<std::int16_t> dx;
    std::vector<std::int16_t> dy;
  };
  static constexpr char kFirst = ' ';
  static constexpr char kLast = '~';

  const Glyph& glyph(char c);

  QFont requested_;
  QFont drawing_;
  int height_ = 0;
  int ascent_ = 0;
  std::vector<Glyph> glyphs_;  // kFirst .. kLast
};

// The face for f, made on first use. A few faces are kept, most recently used first; they are
// dropped when the application object goes. Needs a QGuiApplication.
Face& faceFor(const QFont& f);

template <class Ink>
void Face::forEachInk(std::string_view text, int boxWidth, Ink ink) {
  std::int64_t pen64 = 0;
  for (const char c : text) {
    const Glyph& g = glyph(c);
    // A glyph sits at the whole pixel left of its pen position, as Qt places unantialiased
    // glyphs.
    const int x0 = static_cast<int>(pen64 >> 6);
    for (std::size_t i = 0; i < g.dx.size(); ++i) {
      const int x = x0 + g.dx[i];
      if (x >= 0 && x < boxWidth) ink(x, static_cast<int>(g.dy[i]));
    }
    pen64 += g.advance64;
  }
}

}  // namespace platform::glyphs
