/*
 * Draws on black-and-white and colour rasters and checks the result pixel by pixel: single pixels,
 * outlined rectangles, stretched copies, text, the box of what was drawn and direct monochrome
 * access. In a picture test, rows of letters become a raster, a Surface attached to a raster
 * draws, and the surface is read back into letters and compared as one string. Other tests look at
 * the QImage behind the raster, so that a wrong write is not hidden by an equally wrong read. A
 * surface does not own its raster, so the raster must outlive its use. Tests that draw or measure
 * text call ensureApplication first.
 */
#include "surface/surface.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::Brush;
using platform::Colour;
using platform::Raster;
using platform::RasterOp;
using platform::Surface;

// A Colour has red in its low byte and blue in its high one, the reverse of QRgb: 0x123456 is
// stored as qRgb(0x56, 0x34, 0x12). So 0xFF0000 is blue here.
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;
// The same colour as qRgb(0x20, 0x40, 0x80), which the tests pass to QImage::fill. If one changes
// without the other, untouched pixels no longer read back as 'o'.
constexpr Colour kSentinel = 0x804020;  // never written by the code under test

// The two kinds of raster the program makes.
enum class Kind { Mono, Rgb };
// Lets a table row choose the kind of raster. The pixels are not set here, so a test that compares
// untouched pixels must fill the image itself.
std::unique_ptr<Raster> createRaster(Kind kind, int w, int h) {
  return kind == Kind::Mono ? Raster::createMono(w, h) : Raster::createColour(w, h);
}

// Fonts need an application; one for the whole executable (QT_QPA_PLATFORM=offscreen).
void ensureApplication() {
  // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so all of
  // them are static. The first call builds the application and later calls find it made.
  static int argc = 1;
  static char name[] = "surface_test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// Small pictures as strings, one per row: '#' white, '.' black, 'R' red, 'G' green, 'B' blue,
// 'C' cyan, 'M' magenta, 'Y' yellow, 'o' the untouched sentinel.
Colour colourOf(char c) {
  // 'o' has no case of its own: it and any unknown letter give the sentinel, so a mistyped letter
  // in a picture counts as an untouched pixel and raises no error.
  switch (c) {
    case '#':
      return platform::kWhite;
    case '.':
      return platform::kBlack;
    case 'R':
      return platform::kRed;
    case 'G':
      return kGreen;
    case 'B':
      return kBlue;
    case 'C':
      // Blue and green full, red zero: the complement of red, 0x0000FF, which the inverted copy of
      // 'R' has to give.
      return 0xFFFF00;
    case 'M':
      return 0xFF00FF;
    case 'Y':
      return 0x00FFFF;
    default:
      return kSentinel;
  }
}

// The inverse of colourOf, found by trying each letter in turn. A letter added to colourOf must be
// added to this list too, or its colour reads back as '?'.
char letterOf(Colour c) {
  for (char l : std::string("#.RGBCMYo")) {
    if (colourOf(l) == c) return l;
  }
  // A colour outside the table, such as a blend of two, shows as '?' in the failed comparison; no
  // expected picture holds that letter.
  return '?';
}

// The first row sets the width, so there must be at least one row (at() throws on none) and no
// later row may be shorter, as its letters are read unchecked. The pixels go through setPixel, so
// on a monochrome raster each colour ends up black or white.
std::unique_ptr<Raster> makeRaster(Kind kind, const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows.at(0).size());
  const int h = static_cast<int>(rows.size());
  auto r = createRaster(kind, w, h);
  auto s = Surface::createCompatible();
  s->attach(r.get());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      s->setPixel(x, y, colourOf(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
  }
  // Moving the unique_ptr out leaves the Raster at its address, so the local surface, still
  // attached to it, refers to a live object until it is destroyed.
  return r;
}

// Reads through getPixel at the surface's own size, so the picture covers the whole target and
// also shows pixels changed outside the shape a test drew. On a monochrome raster only '#' and '.'
// can come out.
std::vector<std::string> picture(const Surface& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) row += letterOf(s.getPixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

// Ends each row with '/', so that equal letters in a different shape still differ: one row "##"
// gives "##/", two rows "#" give "#/#/". A failed comparison then prints both pictures whole.
std::string joined(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += r + "/";
  return out;
}

// Writes the last column of the last row of a 3 x 2 raster, then checks it twice: through
// getPixel, and in the QImage, where two swapped colour bytes would show even if writing and
// reading swapped them alike.
TEST(SurfacePixels, ColoursRoundTripAndMonoTakesTheNearerOfBlackAndWhite) {
  struct Case {
    const char* name;
    Kind kind;
    Colour written;
    Colour read;
    QRgb stored;  // the pixel as Qt sees it
  };
  const Case cases[] = {
      {"colour red", Kind::Rgb, platform::kRed, platform::kRed, qRgb(255, 0, 0)},
      {"colour green", Kind::Rgb, kGreen, kGreen, qRgb(0, 255, 0)},
      {"colour blue", Kind::Rgb, kBlue, kBlue, qRgb(0, 0, 255)},
      {"colour 0x123456", Kind::Rgb, 0x123456, 0x123456, qRgb(0x56, 0x34, 0x12)},
      {"mono white", Kind::Mono, platform::kWhite, platform::kWhite, qRgb(255, 255, 255)},
      {"mono black", Kind::Mono, platform::kBlack, platform::kBlack, qRgb(0, 0, 0)},
      {"mono light grey", Kind::Mono, platform::kLightGrey, platform::kWhite, qRgb(255, 255, 255)},
      {"mono red", Kind::Mono, platform::kRed, platform::kBlack, qRgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    auto r = createRaster(c.kind, 3, 2);
    auto s = Surface::createCompatible();
    s->attach(r.get());
    s->setPixel(2, 1, c.written);
    EXPECT_EQ(s->getPixel(2, 1), c.read) << c.name;
    // qRgb sets the alpha byte to 0xFF; setting it on the pixel read as well leaves only red,
    // green and blue to compare.
    EXPECT_EQ(r->image().pixel(2, 1) | 0xFF000000u, c.stored) << c.name;
  }
}

TEST(SurfacePixels, MonoBitsKeepTheXbmLayout) {
  auto r = Raster::createMono(16, 2);
  auto s = Surface::createCompatible();
  s->attach(r.get());
  // Black clears each bit, so the four bytes checked below hold nothing but the two bits set after
  // this loop.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 16; ++x) s->setPixel(x, y, platform::kBlack);
  }
  // The lowest bit of a byte is its leftmost pixel: x 9 is byte 9 / 8 = 1, bit 9 % 8 = 1, so 0x02.
  // With the highest bit first it would be 0x40.
  s->setPixel(9, 1, platform::kWhite);  // byte 1 of row 1, bit 1
  s->setPixel(0, 0, platform::kWhite);  // byte 0 of row 0, bit 0
  EXPECT_EQ(r->image().constScanLine(1)[1], 0x02);
  EXPECT_EQ(r->image().constScanLine(1)[0], 0x00);
  EXPECT_EQ(r->image().constScanLine(0)[0], 0x01);
  EXPECT_EQ(r->image().constScanLine(0)[1], 0x00);
}

TEST(SurfacePixels, OutOfRangeIsIgnoredAndReadsBlack) {
  auto r = makeRaster(Kind::Rgb, {"###", "###"});
  auto s = Surface::createCompatible();
  s->attach(r.get());
  // Columns 0-2 and rows 0-1 exist, so 3 and 2 are the first values past the edge. The raster is
  // white and the writes are black: a stray write would show in the picture, and a read that hit a
  // real pixel would give white.
  const int points[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-1000, 5000}};
  for (const auto& p : points) {
    s->setPixel(p[0], p[1], platform::kBlack);
    EXPECT_EQ(s->getPixel(p[0], p[1]), platform::kBlack) << p[0] << "," << p[1];
  }
  EXPECT_EQ(joined(picture(*s)), "###/###/");

  auto empty = Surface::createCompatible();  // nothing attached
  // White, because black is what a read without a pixel gives: only a white answer could show that
  // something was stored.
  empty->setPixel(0, 0, platform::kWhite);
  EXPECT_EQ(empty->getPixel(0, 0), platform::kBlack);
  EXPECT_EQ(empty->width(), 0);
  EXPECT_EQ(empty->target(), nullptr);
}

// Pixels are written through a cached pointer; it must follow the raster's image when that is
// copied (copy-on-write), replaced, or drawn into by a second surface.
TEST(SurfacePixels, WritesFollowTheImageThroughCopiesAndReplacement) {
  auto r = makeRaster(Kind::Mono, {"...."});
  auto s = Surface::createCompatible();
  auto other = Surface::createCompatible();
  s->attach(r.get());
  other->attach(r.get());
  s->setPixel(0, 0, platform::kWhite);
  EXPECT_EQ(other->getPixel(0, 0), platform::kWhite) << "second surface on the same raster";

  const Raster& readOnly = *r;
  const QImage before = readOnly.image();  // shares the pixels until one side writes
  // The raster's image still shares its pixels with the copy, so this write has to separate them
  // first: the copy keeps black at x 1, while the raster's image gets the white pixel.
  s->setPixel(1, 0, platform::kWhite);
  EXPECT_EQ(before.pixel(1, 0), qRgb(0, 0, 0)) << "the copy was written into";
  EXPECT_EQ(s->getPixel(1, 0), platform::kWhite);
  // This surface was attached before the pixels were separated. Had it kept the old address, it
  // would read the copy's black here.
  EXPECT_EQ(other->getPixel(1, 0), platform::kWhite);

  // Changes size and format at once, from 4 x 1 monochrome to 40 x 3 colour. Pixel (39, 2) is the
  // last of the new image and outside the old one, so a surface with stale bounds would ignore the
  // write.
  r->image() = QImage(40, 3, QImage::Format_RGB32);
  r->image().fill(Qt::black);
  s->setPixel(39, 2, platform::kRed);
  EXPECT_EQ(r->image().pixel(39, 2), qRgb(255, 0, 0)) << "after the image was replaced";
  EXPECT_EQ(other->getPixel(39, 2), platform::kRed);
}

// Each attach returns the raster it replaces, or null when there was none, and target() is the
// address of that raster's own image, not of a copy. Size and drawing then follow the new raster.
TEST(SurfaceAttach, ReturnsTheReplacedRasterAndDrawsIntoTheAttachedOne) {
  auto a = makeRaster(Kind::Rgb, {"..", ".."});
  auto b = Raster::createMono(5, 3);
  auto s = Surface::createCompatible();
  EXPECT_EQ(s->attach(a.get()), nullptr);
  EXPECT_EQ(s->target(), &a->image());
  EXPECT_EQ(s->attach(b.get()), a.get());
  EXPECT_EQ(s->target(), &b->image());
  EXPECT_EQ(s->width(), 5);
  EXPECT_EQ(s->height(), 3);
  s->setPixel(0, 0, platform::kWhite);  // goes to b, not a
  // Attaching null detaches and still hands back the last raster. The white pixel must be in b
  // alone, as it was set after b replaced a.
  EXPECT_EQ(s->attach(nullptr), b.get());
  EXPECT_EQ(a->image().pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(b->image().pixel(0, 0), qRgb(255, 255, 255));
}

TEST(SurfaceAttach, ExternalImageIsDrawnInto) {
  QImage backing(4, 1, QImage::Format_RGB32);
  backing.fill(Qt::black);
  // Works on the caller's image without a Raster. The image is declared first, so it is destroyed
  // after the surface.
  Surface s(&backing);
  EXPECT_EQ(s.width(), 4);
  s.setPixel(3, 0, platform::kRed);
  EXPECT_EQ(backing.pixel(3, 0), qRgb(255, 0, 0));
}

TEST(SurfaceRectangle, FillsWithTheBrushInsideABlackOnePixelOutline) {
  struct Case {
    const char* name;
    Kind kind;
    Colour brush;
    // Left and top are inside the box, right and bottom just past it: 1, 1, 6, 5 covers columns
    // 1-5 and rows 1-4, of which columns 2-4 and rows 2-3 get the brush. With l equal to r nothing
    // is drawn. Clipping cuts the outline off with the rest and draws no new edge at the border.
    int l, t, r, b;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"colour, inside",
       Kind::Rgb,
       platform::kRed,
       1,
       1,
       6,
       5,
       {"oooooooo", "o.....oo", "o.RRR.oo", "o.RRR.oo", "o.....oo", "oooooooo"}},
      {"colour, clipped top-left",
       Kind::Rgb,
       platform::kRed,
       -2,
       -2,
       3,
       2,
       {"RR.ooooo", "...ooooo", "oooooooo", "oooooooo", "oooooooo", "oooooooo"}},
      {"colour, 2x2 is all outline",
       Kind::Rgb,
       platform::kRed,
       6,
       4,
       8,
       6,
       {"oooooooo", "oooooooo", "oooooooo", "oooooooo", "oooooo..", "oooooo.."}},
      {"colour, empty",
       Kind::Rgb,
       platform::kRed,
       3,
       3,
       3,
       5,
       {"oooooooo", "oooooooo", "oooooooo", "oooooooo", "oooooooo", "oooooooo"}},
      // Monochrome: light grey is nearer white; spans cross byte boundaries.
      {"mono, grey brush",
       Kind::Mono,
       platform::kLightGrey,
       0,
       0,
       8,
       6,
       {"........", ".######.", ".######.", ".######.", ".######.", "........"}},
  };
  for (const Case& c : cases) {
    auto r = createRaster(c.kind, 8, 6);
    r->image().fill(qRgb(0x20, 0x40, 0x80));  // the sentinel 0x804020
    // A monochrome raster cannot hold the sentinel, so it starts as pixel value 0, black.
    if (c.kind == Kind::Mono) r->image().fill(0);
    auto s = Surface::createCompatible();
    s->attach(r.get());
    const Brush brush{c.brush};
    // The surface knows its brush by address and returns the one selected before. Putting that
    // back before brush goes out of scope leaves no dangling address behind, and must return
    // &brush.
    const Brush* old = s->selectBrush(&brush);
    s->rectangle(c.l, c.t, c.r, c.b);
    EXPECT_EQ(s->selectBrush(old), &brush) << c.name;
    EXPECT_EQ(joined(picture(*s)), joined(c.want)) << c.name;
  }
  // A monochrome fill from bit 1 of a byte: bits 9-15, whole bytes 2 and 3, bits 32-36, and
  // the outline's black at 8 and 37 kept.
  auto wide = Raster::createMono(40, 3);
  wide->image().fill(0);
  auto s = Surface::createCompatible();
  s->attach(wide.get());
  const Brush white{platform::kWhite};
  s->selectBrush(&white);
  s->rectangle(8, 0, 38, 3);
  const std::string black(40, '.');
  // Columns 8-37 are the box, so the middle row has black at 0-8 (9 pixels), white at 9-36 (28)
  // and black at 37-39 (3): 40 in all.
  EXPECT_EQ(joined(picture(*s)), joined({black, black.substr(0, 9) + std::string(28, '#') + "...", black}));
}

TEST(SurfaceRectangle, FreshSurfaceBrushIsWhiteAndSelectingNullRestoresIt) {
  auto r = Raster::createColour(3, 3);
  auto s = Surface::createCompatible();
  s->attach(r.get());
  s->rectangle(0, 0, 3, 3);
  EXPECT_EQ(joined(picture(*s)), ".../.#./.../");
  const Brush red{platform::kRed};
  s->selectBrush(&red);
  const Brush* back = s->selectBrush(nullptr);
  EXPECT_EQ(back, &red);
  s->rectangle(0, 0, 3, 3);
  // Red was selected just before; were it still in use, this second rectangle would have left the
  // centre red.
  EXPECT_EQ(s->getPixel(1, 1), platform::kWhite);
}

// One stretchCopy call and the picture it must leave. src sets the source's size, dstW and dstH
// the destination's, and want shows the whole destination, with 'o' where the old pixel stays.
struct StretchCase {
  const char* name;
  Kind srcKind;
  std::vector<std::string> src;
  Kind dstKind;
  int dstW, dstH;
  // The destination box, then the source box, each as left, top, width, height, in the order
  // stretchCopy takes them.
  int dx, dy, dw, dh, sx, sy, sw, sh;
  RasterOp op;
  std::vector<std::string> want;
};

// A destination pixel takes the source pixel under its centre. For 3 to 5 the centres fall at 0.3,
// 0.9, 1.5, 2.1 and 2.7, so columns 0, 0, 1, 2, 2 and "RRGBB". For 4 x 2 to 2 x 1 they fall on
// columns 1 and 3 of row 1, so "MG".
TEST(SurfaceStretch, NearestNeighbourCopies) {
  using K = Kind;
  constexpr auto Copy = RasterOp::SrcCopy;
  // Inverts every channel of the source pixel: red becomes cyan, black becomes white.
  constexpr auto Not = RasterOp::NotSrcCopy;
  // Clipping drops pixels without shifting or rescaling the rest: two pixels placed at x -1 leave
  // only the second, 'G', at column 0. Where the source box runs past its image, the destination
  // keeps its old pixel.
  const StretchCase cases[] = {
      {"mono to colour 1:1",
       K::Mono,
       {"#..#", ".##."},
       K::Rgb,
       4,
       2,
       0,
       0,
       4,
       2,
       0,
       0,
       4,
       2,
       Copy,
       {"#..#", ".##."}},
      {"mono to colour inverted",
       K::Mono,
       {"#..#", ".##."},
       K::Rgb,
       4,
       2,
       0,
       0,
       4,
       2,
       0,
       0,
       4,
       2,
       Not,
       {".##.", "#..#"}},
      {"mono enlarged x3 by x2",
       K::Mono,
       {"#."},
       K::Rgb,
       6,
       2,
       0,
       0,
       6,
       2,
       0,
       0,
       2,
       1,
       Copy,
       {"###...", "###..."}},
      // The source pixel under each destination pixel's centre: 6 -> 3 takes columns 1, 3, 5.
      {"mono reduced 6 to 3", K::Mono, {"#.##.."}, K::Rgb, 3, 1, 0, 0, 3, 1, 0, 0, 6, 1, Copy, {".#."}},
      {"colour 1:1", K::Rgb, {"RGB"}, K::Rgb, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, Copy, {"RGB"}},
      {"colour inverted", K::Rgb, {"RGB"}, K::Rgb, 3, 1, 0, 0, 3, 1, 0, 0, 3, 1, Not, {"CMY"}},
      {"colour 3 to 5", K::Rgb, {"RGB"}, K::Rgb, 5, 1, 0, 0, 5, 1, 0, 0, 3, 1, Copy, {"RRGBB"}},
      {"colour reduced 4x2 to 2x1",
       K::Rgb,
       {"RGBY", "CMRG"},
       K::Rgb,
       2,
       1,
       0,
       0,
       2,
       1,
       0,
       0,
       4,
       2,
       Copy,
       {"MG"}},
      {"sub-rectangle of source", K::Rgb, {"RGB", "CMY"}, K::Rgb, 2, 1, 0, 0, 2, 1, 1, 1, 2, 1, Copy, {"MY"}},
      {"into part of destination",
       K::Rgb,
       {"RG"},
       K::Rgb,
       4,
       2,
       1,
       1,
       2,
       1,
       0,
       0,
       2,
       1,
       Copy,
       {"oooo", "oRGo"}},
      {"clipped at destination right", K::Rgb, {"RG"}, K::Rgb, 4, 1, 3, 0, 2, 1, 0, 0, 2, 1, Copy, {"oooR"}},
      {"clipped at destination left", K::Rgb, {"RG"}, K::Rgb, 4, 1, -1, 0, 2, 1, 0, 0, 2, 1, Copy, {"Gooo"}},
      {"source beyond its image", K::Rgb, {"RG"}, K::Rgb, 2, 1, 0, 0, 2, 1, 1, 0, 2, 1, Copy, {"Go"}},
      {"zero width copies nothing", K::Rgb, {"RG"}, K::Rgb, 2, 1, 0, 0, 0, 1, 0, 0, 2, 1, Copy, {"oo"}},
      // The program never stretches onto a monochrome raster; such a copy draws nothing.
      {"onto mono copies nothing", K::Mono, {"#."}, K::Mono, 2, 1, 0, 0, 2, 1, 0, 0, 2, 1, Copy, {"oo"}},
  };
  for (const StretchCase& c : cases) {
    auto from = makeRaster(c.srcKind, c.src);
    auto to = createRaster(c.dstKind, c.dstW, c.dstH);
    if (c.dstKind == Kind::Mono) {
      to->image().fill(1);  // white: the black source pixel would show if it were copied
    } else {
      to->image().fill(qRgb(0x20, 0x40, 0x80));
    }
    auto src = Surface::createCompatible();
    auto dst = Surface::createCompatible();
    src->attach(from.get());
    dst->attach(to.get());
    dst->stretchCopy(c.dx, c.dy, c.dw, c.dh, *src, c.sx, c.sy, c.sw, c.sh, c.op);
    std::vector<std::string> want = c.want;
    if (c.dstKind == Kind::Mono) {
      // Untouched pixels of a monochrome destination were filled with white, so they read back as
      // '#' where the table says 'o'.
      for (auto& row : want) std::replace(row.begin(), row.end(), 'o', '#');
    }
    EXPECT_EQ(joined(picture(*dst)), joined(want)) << c.name;
  }
}

// The window's use: the 640 x 320 map tripled onto a colour screen image. Every 3 x 3 block
// must be its source pixel, black or white, and nothing in between.
TEST(SurfaceStretch, MapTripledOntoColourIsBlocksOfItsPixels) {
  // A fixed seed gives the same map on every run, so a failure can be repeated.
  std::mt19937 random(7);
  auto map = Raster::createMono(640, 320);
  auto screen = Raster::createColour(1920, 960);
  auto src = Surface::createCompatible();
  auto dst = Surface::createCompatible();
  src->attach(map.get());
  dst->attach(screen.get());
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 640; ++x)
      src->setPixel(x, y, (random() & 1) != 0 ? platform::kWhite : platform::kBlack);
  }
  // The screen is not cleared between the two copies: the inverted one must overwrite every pixel,
  // and any left from the first would have the opposite colour and count as wrong.
  for (RasterOp op : {RasterOp::SrcCopy, RasterOp::NotSrcCopy}) {
    dst->stretchCopy(0, 0, 1920, 960, *src, 0, 0, 640, 320, op);
    // Counted, not checked one by one, since a broken copy could otherwise print up to 1,843,200
    // failures.
    int wrong = 0;
    for (int y = 0; y < 960; ++y) {
      for (int x = 0; x < 1920; ++x) {
        Colour want = src->getPixel(x / 3, y / 3);
        // White is 0xFFFFFF, so the exclusive or turns white into 0 and black into white.
        if (op == RasterOp::NotSrcCopy) want ^= platform::kWhite;
        if (dst->getPixel(x, y) != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "op " << static_cast<std::uint32_t>(op);
  }
}

// Both ways of setting text: printable ASCII glyph by glyph, anything else through Qt's layout.
TEST(SurfaceText, RedOnGreyOpaqueBoxOfTheTextExtent) {
  ensureApplication();
  for (const std::string line :
       {"Tue Dec 22 02:03:04 2026 UTC", "12:00 M\xc3\xbcnchen \xe2\x80\x94 \xc3\x85land"}) {
    SCOPED_TRACE(line);
    auto band = Raster::createColour(300, 40);
    band->image().fill(qRgb(0x20, 0x40, 0x80));
    auto s = Surface::createCompatible();
    s->attach(band.get());
    s->setTextColour(platform::kRed);
    s->setBackgroundColour(platform::kLightGrey);
    const platform::Size extent = s->textExtent(line);
    ASSERT_GT(extent.cx, 0);
    ASSERT_GT(extent.cy, 0);
    // The box starts at (5, 2) and must end before the last column and row of the band, so that
    // there are pixels on all sides where text running over would show.
    ASSERT_LT(5 + extent.cx, 300);
    ASSERT_LT(2 + extent.cy, 40);
    s->textOut(5, 2, line);

    int red = 0, grey = 0, other = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 300; ++x) {
        const Colour c = s->getPixel(x, y);
        const bool inBox = x >= 5 && x < 5 + extent.cx && y >= 2 && y < 2 + extent.cy;
        if (!inBox) {
          // Adds one for each pixel beyond the box that no longer has the colour the band was
          // filled with.
          outside += c != kSentinel;
        } else if (c == platform::kRed) {
          ++red;
        } else if (c == platform::kLightGrey) {
          ++grey;
        } else {
          // Neither text nor background colour: a smoothed glyph edge, or a pixel of the box that
          // textOut failed to paint.
          ++other;
        }
      }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(grey, red);
    EXPECT_EQ(other, 0) << "blended glyph pixels";
    EXPECT_EQ(outside, 0) << "pixels changed outside the text box";
  }
}

TEST(SurfaceText, ExtentFollowsTheFont) {
  ensureApplication();
  // No raster is attached in this test: measuring text needs only the font.
  auto s = Surface::createCompatible();
  EXPECT_EQ(s->font(), QGuiApplication::font());
  const QFontMetrics metrics(s->font());
  const platform::Size one = s->textExtent("W");
  const platform::Size two = s->textExtent("WW");
  EXPECT_EQ(one.cy, metrics.height());
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(s->textExtent("").cx, 0);
  QFont big = s->font();
  // A font's line height differs from its pixel size, so the size is tripled and the check asks
  // only for more than twice the height.
  big.setPixelSize(3 * metrics.height());
  s->setFont(big);
  EXPECT_GT(s->textExtent("W").cy, 2 * one.cy);
}

// Text is laid out glyph by glyph from glyphs drawn once per font; the line must come out as
// Qt draws it in one go with kerning off, in every font the surface is given in turn.
TEST(SurfaceText, LineIsWhatQtDrawsWithoutKerning) {
  ensureApplication();
  const std::string line = "02:45:55 CEST Tue 22 Dec 26   AVATAR Wy.To jgq|[]{}~";
  QFont big = QGuiApplication::font();
  big.setPixelSize(31);
  QFont boldItalic = QGuiApplication::font();
  boldItalic.setBold(true);
  boldItalic.setItalic(true);
  // The first font comes again at the end, so glyphs kept from the bold italic one, or mixed up
  // between fonts, would show.
  const QFont fonts[] = {QGuiApplication::font(), big, boldItalic, QGuiApplication::font()};
  auto s = Surface::createCompatible();
  for (const QFont& requested : fonts) {
    SCOPED_TRACE(requested.toString().toStdString());
    QFont font = requested;
    // Only the expected drawing is told to leave out smoothing and kerning. The surface gets the
    // font as requested and has to do both by itself.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdString(line);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    QImage want(w + 20, h + 4, QImage::Format_RGB32);
    want.fill(qRgb(0x20, 0x40, 0x80));
    {
      // The painter has its own scope so that painting has ended before the image is read.
      QPainter p(&want);
      p.fillRect(QRect(10, 2, w, h), QColor(0xC0, 0xC0, 0xC0));
      // Slanted glyphs can reach past their advance; the clip cuts them at the text box, and
      // textOut must cut them at the same place.
      p.setClipRect(QRect(10, 2, w, h));
      p.setFont(font);
      p.setPen(Qt::red);
      // drawText takes the baseline, textOut the top of the box, hence the added ascent.
      p.drawText(10, 2 + metrics.ascent(), text);
    }

    auto band = Raster::createColour(w + 20, h + 4);
    band->image().fill(qRgb(0x20, 0x40, 0x80));
    s->attach(band.get());
    s->setFont(requested);
    s->setTextColour(platform::kRed);
    s->setBackgroundColour(platform::kLightGrey);
    EXPECT_EQ(s->textExtent(line).cx, w);
    EXPECT_EQ(s->textExtent(line).cy, h);
    s->textOut(10, 2, line);
    int wrong = 0;
    for (int y = 0; y < want.height(); ++y) {
      for (int x = 0; x < want.width(); ++x) wrong += band->image().pixel(x, y) != want.pixel(x, y);
    }
    EXPECT_EQ(wrong, 0);
    // The band is destroyed at the end of each round while the surface lives on, so it is detached
    // here.
    s->attach(nullptr);
  }
}

TEST(SurfaceText, OnMonoRasterOnlyBlackAndWhiteAppear) {
  ensureApplication();
  auto r = Raster::createMono(120, 30);
  r->image().fill(0);
  auto s = Surface::createCompatible();
  s->attach(r.get());
  s->setTextColour(platform::kBlack);
  s->setBackgroundColour(platform::kWhite);
  s->textOut(-3, 1, "Noon 12:00");  // partly off the left edge
  const platform::Size extent = s->textExtent("Noon 12:00");
  int black = 0;
  for (int y = 1; y < 1 + extent.cy; ++y) {
    // The box starts at x -3, so its visible part is columns 0 to extent.cx - 4.
    for (int x = 0; x < extent.cx - 3; ++x) black += s->getPixel(x, y) == platform::kBlack;
  }
  EXPECT_GT(black, 20);
  // The raster began all black, so less than half black proves that the white background was
  // painted as well as the glyphs.
  EXPECT_LT(black, (extent.cx - 3) * extent.cy / 2);
  EXPECT_EQ(s->getPixel(0, 0), platform::kBlack);  // above the box: untouched
}

TEST(DisplayColours, OffscreenScreenIsAColourDisplay) {
  ensureApplication();
  EXPECT_GE(platform::displayColours(), 3);
}

}  // namespace

// The window shows again only what a client surface drew, so the drawn box must cover every
// pixel drawn, clipped to the target, and stay empty when nothing was.
TEST(SurfaceDrawnRect, BoundsWhatWasDrawnClippedToTheTarget) {
  ensureApplication();
  auto src = Raster::createMono(4, 2);
  src->image().fill(0);
  auto from = Surface::createCompatible();
  from->attach(src.get());
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything and get the source surface
    // as an argument.
    void (*draw)(Surface& s, const Surface& from);
    // Left, top, width, height after clipping to 20 x 10. The rectangle from (-5, 2) to (4, 50)
    // leaves columns 0-3 and rows 2-9, so 4 x 8.
    QRect want;
  };
  const Case cases[] = {
      {"nothing", [](Surface&, const Surface&) {}, QRect()},
      {"one pixel", [](Surface& s, const Surface&) { s.setPixel(3, 4, platform::kWhite); },
       QRect(3, 4, 1, 1)},
      {"rectangle clipped", [](Surface& s, const Surface&) { s.rectangle(-5, 2, 4, 50); }, QRect(0, 2, 4, 8)},
      {"stretch into the bottom rows",
       [](Surface& s, const Surface& f) { s.stretchCopy(0, 7, 20, 3, f, 0, 0, 4, 2, RasterOp::SrcCopy); },
       QRect(0, 7, 20, 3)},
      {"stretch over what is there already: all it covers",
       [](Surface& s, const Surface& f) {
         // A second surface puts the same black there first, so the next copy changes no pixel.
         // The box must still cover all of it: 30 wide from x 2, clipped at 20, leaves 18.
         Surface(s.target()).stretchCopy(0, 0, 20, 10, f, 0, 0, 4, 2, RasterOp::SrcCopy);
         s.stretchCopy(2, 1, 30, 5, f, 0, 0, 4, 2, RasterOp::SrcCopy);
       },
       QRect(2, 1, 18, 5)},
      {"two draws unite",
       [](Surface& s, const Surface&) {
         // One box spans both pixels and what lies between: columns 1-5 and rows 1-8, so 5 x 8.
         s.setPixel(1, 1, platform::kBlack);
         s.setPixel(5, 8, platform::kBlack);
       },
       QRect(1, 1, 5, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage backing(20, 10, QImage::Format_RGB32);
    backing.fill(qRgb(1, 2, 3));
    Surface s(&backing);
    c.draw(s, *from);
    EXPECT_EQ(s.drawnRect(), c.want);
  }
  QImage backing(200, 40, QImage::Format_RGB32);
  Surface s(&backing);
  s.textOut(5, 2, "12:00");
  const platform::Size e = s.textExtent("12:00");
  // The box takes in the whole text background, not just the pixels of the glyphs.
  EXPECT_EQ(s.drawnRect(), QRect(5, 2, e.cx, e.cy));
}

// The direct access the redraw uses must agree with getPixel/setPixel, bounds included, and
// is offered only for a monochrome raster.
TEST(SurfaceMonoPixels, AgreeWithThePixelCallsAndOnlyForMonoRasters) {
  auto mono = Raster::createMono(10, 3);
  mono->image().fill(0);
  auto s = Surface::createCompatible();
  EXPECT_FALSE(s->monoPixels().has_value()) << "nothing attached";
  s->attach(mono.get());
  auto pixels = s->monoPixels();
  ASSERT_TRUE(pixels.has_value());
  pixels->set(9, 2, platform::kWhite);
  pixels->set(0, 0, platform::kLightGrey);  // the nearer of black and white
  pixels->set(10, 0, platform::kWhite);     // outside: ignored
  pixels->set(-1, 1, platform::kWhite);
  // Visits all 30 pixels, so a set that landed in the wrong place would be found only if the two
  // readers disagree; the fixed checks after it pin down where the white pixels are.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pixels->get(x, y), s->getPixel(x, y)) << x << "," << y;
  EXPECT_EQ(s->getPixel(9, 2), platform::kWhite);
  EXPECT_EQ(s->getPixel(0, 0), platform::kWhite);
  // White was written to this place above; black shows that the write was dropped and that reading
  // outside gives the same as getPixel does.
  EXPECT_EQ(pixels->get(10, 0), platform::kBlack);
  EXPECT_EQ(pixels->get(0, 3), platform::kBlack);

  auto colour = Raster::createColour(4, 4);
  s->attach(colour.get());
  EXPECT_FALSE(s->monoPixels().has_value()) << "colour raster";
}
