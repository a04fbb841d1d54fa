// Drawing surface: rasters, memory surfaces attached to them, pixel access, solid fills,
// opaque text and nearest-neighbour stretch copies. Built on Qt Gui only (no widgets), so the
// engine and its tests run without a window or a display server.
//
// Colours are 0x00BBGGRR values (red in the low byte). On a monochrome raster bit 1 is white
// and bit 0 black; its bits keep the XBM layout (least significant bit = leftmost pixel).
#pragma once

#include <QFont>
#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace platform {

using Colour = std::uint32_t;  // 0x00BBGGRR

inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kLightGrey = 0xC0C0C0;
inline constexpr Colour kRed = 0x0000FF;

inline constexpr Colour rgb(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// Raster operations of a stretch copy.
enum class RasterOp : std::uint32_t {
  SrcCopy = 0xCC0020,     // destination = source
  NotSrcCopy = 0x330008,  // destination = inverted source
};

// A width x height picture with no defined initial contents.
class Raster {
 public:
  static std::unique_ptr<Raster> createMono(int width, int height);
  static std::unique_ptr<Raster> createColour(int width, int height);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // The pixels, for saving or showing. A Mono raster is QImage::Format_MonoLSB with
  // colour table {black, white}; a Colour raster is QImage::Format_RGB32.
  const QImage& image() const { return image_; }
  QImage& image() { return image_; }

 private:
  friend class Surface;
  explicit Raster(QImage image) : image_(std::move(image)) {}

  QImage image_;
};

// A solid brush of one colour.
struct Brush {
  Colour colour;
};

struct Size {
  int cx;
  int cy;
};

// A drawing surface. A memory surface draws into the raster attached to it; a window's client
// surface draws into the window's backing image (made by the window layer).
class Surface {
 public:
  // A memory surface: no raster attached; pen black 1 px, brush white, text black on white, the
  // application's default font (not the font of the surface it is made for). Rasters carry
  // their own format, so it needs nothing from the screen.
  static std::unique_ptr<Surface> createCompatible();
  // A surface drawing into an image owned elsewhere (which must outlive the surface): of
  // Format_MonoLSB or a 32-bit RGB format; on any other nothing is drawn and pixels read black.
  explicit Surface(QImage* target);
  virtual ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Attaches r (may be null) and returns the raster that was attached before (or null).
  Raster* attach(Raster* r);

  // Pixel access; out-of-range coordinates are ignored (set) or read as black (get).
  // Virtual so that a test can count and order the reads and writes of the engine.
  // A monochrome pixel takes the nearer of black and white (white when r + g + b >= 383);
  // reading gives exactly 0x000000 or 0xFFFFFF there.
  virtual void setPixel(int x, int y, Colour c);
  virtual Colour getPixel(int x, int y) const;

  // The pixels of the attached monochrome raster, for a loop that reads and writes hundreds of
  // single pixels: get and set have the effect of getPixel and setPixel, inline and without
  // their per-call checks of what is attached. Good until another raster is attached or the
  // raster's image is replaced or copied.
  class MonoPixels {
   public:
    Colour get(int x, int y) const {
      if (!inside(x, y)) return kBlack;
      return kWhite * ((bits_[y * bytesPerLine_ + (x >> 3)] >> (x & 7)) & 1u);
    }
    void set(int x, int y, Colour c) {
      if (!inside(x, y)) return;
      uchar& byte = bits_[y * bytesPerLine_ + (x >> 3)];
      const unsigned bit = static_cast<unsigned>(x & 7);
      const unsigned white = ((c >> 16) & 0xFFu) + ((c >> 8) & 0xFFu) + (c & 0xFFu) >= 383u;
      byte = static_cast<uchar>((byte & ~(1u << bit)) | (white << bit));
    }

   private:
    friend class Surface;
    bool inside(int x, int y) const {
      return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
             static_cast<unsigned>(y) < static_cast<unsigned>(height_);
    }
    uchar* bits_ = nullptr;
    qsizetype bytesPerLine_ = 0;
    int width_ = 0;
    int height_ = 0;
  };
  // Empty unless a monochrome raster is attached (a surface with pixels of its own, such as a
  // test's, has none attached and is drawn through its pixel calls).
  std::optional<MonoPixels> monoPixels();

  // Makes b the current brush and returns the previous one (a fresh surface's is a white
  // stock brush; null selects that stock brush again). b must outlive its selection.
  const Brush* selectBrush(const Brush* b);
  // Fills [left, right) x [top, bottom) with the current brush and outlines it with the
  // current pen (black, 1 pixel): columns left and right - 1, rows top and bottom - 1 are
  // black. Clipped to the target; an empty rectangle draws nothing.
  void rectangle(int left, int top, int right, int bottom);

  void setTextColour(Colour c) { textColour_ = c; }
  void setBackgroundColour(Colour c) { backgroundColour_ = c; }
  void setFont(const QFont& f) { font_ = f; }
  const QFont& font() const { return font_; }
  // Draws UTF-8 text in the text colour with its top-left corner at (x, y) on an opaque box of
  // the background colour as large as textExtent(text); glyph pixels outside the box are not
  // drawn. Glyphs are not antialiased, so only the two colours appear, and not kerned, so a
  // line is as wide as its characters' advances. On a monochrome raster only printable ASCII
  // is drawn. Needs a QGuiApplication (fonts); without one nothing is drawn.
  void textOut(int x, int y, std::string_view text);
  // Width (horizontal advance, unkerned) and height (font height) of UTF-8 text in the current
  // font, pixels; {0, 0} without a QGuiApplication.
  Size textExtent(std::string_view text) const;

  // Copies src's rectangle (sx, sy, sw, sh) onto this surface's (dx, dy, dw, dh), picking the
  // nearest source pixel for every destination pixel (no blending): destination (dx + i, dy + j)
  // takes source (sx + (2i + 1)·sw / (2·dw), sy + (2j + 1)·sh / (2·dh)), integer division, i.e.
  // the source pixel under the destination pixel's centre. Destination pixels outside this
  // surface or whose source lies outside src are left alone; a size <= 0 copies nothing.
  // The source is a monochrome or 32-bit colour image (mono bit 0 black, bit 1 white), the
  // destination a 32-bit colour one (a colour raster or a window's backing image); any other
  // pair copies nothing. NotSrcCopy inverts every copied pixel. src must not be this surface's
  // own image.
  void stretchCopy(int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh,
                   RasterOp op);

  int width() const;
  int height() const;
  // The image drawn into, or null when nothing is attached.
  QImage* target() const;
  // Bounding box, in the target's pixels, of all that rectangle, textOut and stretchCopy have
  // drawn, and of the pixels set on a target that is not a raster, since the surface was made.
  // Lets a window show just what was drawn; pixels set on a raster are not counted (the engine
  // sets hundreds per move, and nobody shows a raster directly).
  QRect drawnRect() const { return drawn_; }

 protected:
  Surface() = default;

 private:
  static const Brush kStockBrush;  // white

  // textOut for the text that the glyph cache (surface/glyphs_p.h) lays out: printable ASCII,
  // without shaping the line again each time.
  void textOutByGlyphs(QImage& img, int x, int y, std::string_view text);

  QRect drawn_;
  QImage* external_ = nullptr;
  Raster* raster_ = nullptr;
  const Brush* brush_ = &kStockBrush;
  Colour textColour_ = kBlack;
  Colour backgroundColour_ = kWhite;
  QFont font_;
};

// Number of colours the display shows: 2 for a 1-bit screen, 2^depth up to 2^24 otherwise,
// from the primary screen of the QGuiApplication. Without an application or a screen the
// display is taken to be a 24-bit colour one (2^24).
int displayColours();

}  // namespace platform
