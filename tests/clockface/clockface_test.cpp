// The clock face: the band's height on screen, the map stretched above it, and the time band.
#include "clockface/clockface.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <algorithm>

#include "bitmaps/bitmaps.h"

namespace {

constexpr QRgb kSentinel = 0xFF123456;  // a colour that nothing draws
constexpr QRgb kWhiteRgb = 0xFFFFFFFF;
constexpr QRgb kBlackRgb = 0xFF000000;
constexpr QRgb kGreyRgb = 0xFFC0C0C0;
constexpr QRgb kRedRgb = 0xFFFF0000;

class ClockFaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "clockface_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // A fixed instant, so that the line (and so its width) is the same in every test.
    Current = makeClockContext(640, 320);
    Current->now = 1'700'000'000;
  }

  // A client-area image filled with kSentinel and a surface drawing into it.
  struct Client {
    Client(int w, int h) : image(w, h, QImage::Format_RGB32), dc(&image) { image.fill(kSentinel); }
    QImage image;
    platform::Surface dc;
  };

  // Rows of img, from the top, in which every pixel is c.
  static int rowsAll(const QImage& img, QRgb c, int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y) {
      bool all = true;
      for (int x = 0; x < img.width() && all; ++x) all = img.pixel(x, y) == c;
      n += all ? 1 : 0;
    }
    return n;
  }
};

TEST_F(ClockFaceTest, BandKeepsItsShareOfTheClientHeight) {
  struct Case {
    const char* name;
    int bandHeight, clientHeight, want;
  };
  const Case cases[] = {
      {"default size", 25, 345, 25},          {"double height", 25, 690, 50},
      {"truncates toward zero", 25, 344, 24},  // 24.93
      {"no client area", 25, 0, 0},           {"one row", 25, 1, 0},
      {"other band height", 29, 698, 58},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clockface::bandOnScreen(c.bandHeight, c.clientHeight), c.want)
        << c.name << ": bandHeight " << c.bandHeight << ", client height " << c.clientHeight;
  }
}

// The map covers the client rows above the band (all rows when the band is hidden), across
// the whole width, and leaves the band rows alone.
TEST_F(ClockFaceTest, MapFillsTheClientAboveTheBand) {
  struct Case {
    const char* name;
    int w, h;
    bool showTime;
    platform::RasterOp op;
    QRgb want;
  };
  const Case cases[] = {
      {"default size", 640, 345, true, platform::RasterOp::SrcCopy, kWhiteRgb},
      {"band hidden", 640, 345, false, platform::RasterOp::SrcCopy, kWhiteRgb},
      {"doubled", 1280, 690, true, platform::RasterOp::SrcCopy, kWhiteRgb},
      {"shrunk", 301, 97, true, platform::RasterOp::SrcCopy, kWhiteRgb},
      {"two-colour display", 640, 345, true, platform::RasterOp::NotSrcCopy, kBlackRgb},
  };
  auto map = platform::Raster::createMono(640, 320);
  map->image().fill(1);  // all white
  for (const Case& c : cases) {
    Client client(c.w, c.h);
    clockface::drawImage(client.dc, c.w, c.h, *map, c.showTime, 25, c.op);
    const int b = c.showTime ? clockface::bandOnScreen(25, c.h) : 0;
    EXPECT_EQ(rowsAll(client.image, c.want, 0, c.h - b), c.h - b) << c.name << ": map rows";
    EXPECT_EQ(rowsAll(client.image, kSentinel, c.h - b, c.h), b) << c.name << ": band rows left alone";
  }
}

// At the default size the map is copied one to one: the coastline raster shows unchanged.
TEST_F(ClockFaceTest, MapAtDefaultSizeIsCopiedPixelForPixel) {
  auto map = platform::Raster::createMono(640, 320);
  {
    platform::Surface mem(&map->image());
    renderCoastline(mem);
  }
  Client client(640, 345);
  clockface::drawImage(client.dc, 640, 345, *map, true, 25, platform::RasterOp::SrcCopy);
  int wrong = 0;
  for (int y = 0; y < 320; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
      wrong += client.image.pixel(x, y) != (coast ? kWhiteRgb : kBlackRgb) ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the coastline bitmap";
}

TEST_F(ClockFaceTest, HiddenBandDrawsNothing) {
  auto band = platform::Raster::createColour(640, 25);
  Client client(640, 345);
  clockface::drawText(client.dc, 640, 345, *band, false, 25, platform::RasterOp::SrcCopy, Current);
  EXPECT_EQ(rowsAll(client.image, kSentinel, 0, 345), 345);
}

// The band is grey with red text, covers exactly the bottom b rows, and its line (with the
// 5-pixel margins) is stretched over the whole width: the text starts about 5 source pixels
// in and ends about 5 before the right edge.
TEST_F(ClockFaceTest, BandShowsTheLineAcrossTheBottom) {
  struct Case {
    const char* name;
    int w, h;
  };
  const Case cases[] = {{"default size", 640, 345}, {"doubled", 1280, 690}, {"narrow and low", 400, 200}};
  constexpr int kBand = 25;
  auto band = platform::Raster::createColour(640, kBand);
  char line[80] = {};
  updtext(line, Current);

  for (const Case& c : cases) {
    Client client(c.w, c.h);
    clockface::drawText(client.dc, c.w, c.h, *band, true, kBand, platform::RasterOp::SrcCopy, Current);
    const int b = clockface::bandOnScreen(kBand, c.h);
    EXPECT_EQ(rowsAll(client.image, kSentinel, 0, c.h - b), c.h - b) << c.name << ": map rows left alone";

    long grey = 0, red = 0, other = 0;
    int firstRed = c.w, lastRed = -1;
    for (int y = c.h - b; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const QRgb p = client.image.pixel(x, y);
        if (p == kGreyRgb) {
          ++grey;
        } else if (p == kRedRgb) {
          ++red;
          firstRed = std::min(firstRed, x);
          lastRed = std::max(lastRed, x);
        } else if (p != kBlackRgb) {
          ++other;
        }
      }
    }
    const long all = static_cast<long>(c.w) * b;
    EXPECT_GT(grey, all / 2) << c.name << ": grey pixels of " << all;
    EXPECT_GT(red, all / 50) << c.name << ": red pixels of " << all;
    EXPECT_EQ(other, 0) << c.name << ": pixels neither grey, red nor black";
    EXPECT_EQ(client.image.pixel(c.w / 2, c.h - b), kBlackRgb) << c.name << ": outline along the band's top";
    EXPECT_EQ(client.image.pixel(0, c.h - b / 2), kBlackRgb) << c.name << ": outline at the band's left";

    // Where the margins land on the screen, in screen pixels per source pixel.
    const platform::Size extent = client.dc.textExtent(line);
    const double scale = static_cast<double>(c.w) / (extent.cx + 10);
    EXPECT_GE(firstRed, static_cast<int>(5 * scale) - 1) << c.name << ": text starts inside the left margin";
    EXPECT_LE(firstRed, static_cast<int>(8 * scale) + 1) << c.name << ": text starts near the left margin";
    EXPECT_GE(lastRed, c.w - static_cast<int>(9 * scale) - 1) << c.name << ": text reaches the right margin";
    EXPECT_LE(lastRed, c.w - static_cast<int>(4 * scale)) << c.name << ": text ends inside the right margin";
  }
}

}  // namespace

// ---- The band at any font size ------------------------------------------------------------------

// At any desktop font size and window width the band is painted across its whole width and
// shows the whole line: the red ink stops inside the right margin. Too large a font for the
// 640-pixel band raster is stepped down; a band raster too narrow even for the smallest font
// still shows the whole line.
TEST_F(ClockFaceTest, BandShowsTheWholeLineAtAnyFontSize) {
  struct Case {
    const char* name;
    int points;       // the application's font
    int width;        // the client area's
    int rasterWidth;  // the band raster's
  };
  const Case cases[] = {
      {"9 pt, default width", 9, 640, 640},   {"9 pt, narrow", 9, 300, 640},
      {"20 pt, default width", 20, 640, 640}, {"20 pt, wide", 20, 1280, 640},
      {"20 pt, narrow", 20, 250, 640},        {"36 pt, default width", 36, 640, 640},
      {"72 pt, wide", 72, 1500, 640},         {"band raster narrower than 6 pt", 14, 640, 150},
  };
  const QFont original = QGuiApplication::font();
  for (const Case& c : cases) {
    QFont f = original;
    f.setPointSize(c.points);
    QGuiApplication::setFont(f);
    const int bandHeight = clockface::unscaledBandHeight();
    const int h = (320 + bandHeight) * c.width / 640;
    auto band = platform::Raster::createColour(c.rasterWidth, bandHeight);
    Client client(c.width, h);
    clockface::drawText(client.dc, c.width, h, *band, true, bandHeight, platform::RasterOp::SrcCopy, Current);
    const int b = clockface::bandOnScreen(bandHeight, h);

    long unpainted = 0, other = 0;
    int lastRed = -1;
    for (int y = h - b; y < h; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const QRgb p = client.image.pixel(x, y);
        unpainted += p == kSentinel ? 1 : 0;
        other += p != kSentinel && p != kGreyRgb && p != kRedRgb && p != kBlackRgb ? 1 : 0;
        if (p == kRedRgb) lastRed = std::max(lastRed, x);
      }
    }
    EXPECT_EQ(unpainted, 0) << c.name << ": band pixels left unpainted";
    EXPECT_EQ(other, 0) << c.name << ": band pixels neither grey, red nor black";
    ASSERT_GE(lastRed, 0) << c.name << ": no text";
    // The line is drawn 5 source pixels in; its right margin is 5 source pixels wide.
    const clockface::BandLine fitted =
        clockface::fitBandLine(clockface::bandText(Current), client.dc.font(), c.rasterWidth - 10);
    const double scale = static_cast<double>(c.width) / (fitted.width + 10);
    EXPECT_LE(lastRed, c.width - static_cast<int>(4 * scale))
        << c.name << ": text ends inside the right margin";
    EXPECT_GE(lastRed, c.width - static_cast<int>(12 * scale) - 1)
        << c.name << ": text reaches the right margin";
  }
  QGuiApplication::setFont(original);
}

// The line keeps its base font when it fits, steps down to no less than 6 pt, then gives up
// the zone's letters (marked with an ellipsis) and at last the zone; never the times or dates.
TEST_F(ClockFaceTest, FitBandLineStepsTheFontDownThenCutsTheZone) {
  const std::string line = "23:13:20 AVERYLONGZONENAME Tue 14 Nov 23     22:13:20 UTC Tue 14 Nov 23";
  const std::string noZone = "23:13:20 Tue 14 Nov 23     22:13:20 UTC Tue 14 Nov 23";
  const auto widthIn = [](const QFont& f, const std::string& text) {
    auto s = platform::Surface::createCompatible();
    s->setFont(f);
    return s->textExtent(text).cx;
  };
  // A desktop font is given in points, or in pixels; the pixel one steps down to 6 pt's pixels.
  QFont inPoints = QGuiApplication::font();
  inPoints.setPointSize(20);
  QFont inPixels = QGuiApplication::font();
  inPixels.setPixelSize(27);
  for (const QFont& base : {inPoints, inPixels}) {
    const std::string kind = base.pointSizeF() > 0 ? "points, " : "pixels, ";
    QFont least = base;
    least.setPointSize(clockface::kMinBandPoints);
    const int leastPixels = QFontInfo(least).pixelSize();
    struct Case {
      const char* name;
      int maxWidth;
      bool sameFont;     // the base font is kept
      const char* zone;  // what must stand between the time and the date ("" none, "~": cut)
      bool fits;
    };
    const Case cases[] = {
        {"fits at the base size", widthIn(base, line), true, " AVERYLONGZONENAME ", true},
        {"one step smaller", widthIn(base, line) - 1, false, " AVERYLONGZONENAME ", true},
        {"fits at 6 pt", widthIn(least, line), false, " AVERYLONGZONENAME ", true},
        {"zone cut", widthIn(least, line) - 1, false, "~", true},
        {"zone left out", widthIn(least, noZone), false, "", true},
        {"too narrow for the times", 40, false, "", false},
    };
    for (const Case& c : cases) {
      const std::string name = kind + c.name;
      const clockface::BandLine got = clockface::fitBandLine(line, base, c.maxWidth);
      EXPECT_EQ(got.font == base, c.sameFont)
          << name << ": font " << QFontInfo(got.font).pixelSize() << " px";
      EXPECT_GE(QFontInfo(got.font).pixelSize(), leastPixels) << name << ": smaller than 6 pt";
      EXPECT_EQ(got.width, widthIn(got.font, got.text)) << name;
      EXPECT_EQ(got.width <= c.maxWidth, c.fits) << name << ": width " << got.width << " of " << c.maxWidth;
      EXPECT_EQ(got.text.substr(0, 9), "23:13:20 ") << name << ": " << got.text;
      EXPECT_TRUE(got.text.ends_with(" Tue 14 Nov 23     22:13:20 UTC Tue 14 Nov 23"))
          << name << ": " << got.text;
      if (std::string(c.zone) == "~") {
        EXPECT_NE(got.text.find("\u2026 Tue"), std::string::npos) << name << ": " << got.text;
        EXPECT_EQ(got.text.find("AVERYLONGZONENAME"), std::string::npos) << name << ": " << got.text;
        EXPECT_NE(got.text.find("23:13:20 AVERY"), std::string::npos)
            << name << ": cut from its end: " << got.text;
      } else if (*c.zone == '\0') {
        EXPECT_EQ(got.text, noZone) << name;
      } else {
        EXPECT_EQ(got.text, line) << name;
      }
    }
  }
  const QFont base = inPoints;
  // A line of another shape is never cut.
  EXPECT_EQ(clockface::fitBandLine("", base, 10).text, "");
  EXPECT_EQ(clockface::fitBandLine("no gap here at all", base, 10).text, "no gap here at all");
}
