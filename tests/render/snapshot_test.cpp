// Off-screen pictures: shading in the right place, the band, inversion, the bare map and PBM.
#include "render/snapshot.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "daynight/daynight.h"
#include "render/options.h"
#include "render/requested.h"

namespace {

constexpr int kBand = 24;                       // any band height serves these tests
constexpr std::int64_t kJ2000 = 946728000;      // 2000-01-01T12:00:00Z: sub-sun column 321
constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

// Fraction of white pixels in the (2r+1)^2 block around (cx, cy).
double whiteShare(const QImage& img, int cx, int cy, int r) {
  int white = 0, all = 0;
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x, ++all)
      if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) ++white;
  return static_cast<double>(white) / all;
}

int rowOf(double latitude) {
  return static_cast<int>((90.0 - latitude) * kMapHeight / 180.0);
}

TEST(RenderPicture, DaylightIsCentredOnTheSubSunPoint) {
  // J2000: sub-sun column 321, declination -23.0; the lit region shows as white background.
  const QImage img = render::renderPicture(kJ2000, 640, 320, false, false, kBand);
  const int dayRow = rowOf(-23.0), nightRow = rowOf(23.0);
  struct Case {
    const char* name;
    int x, y;
    bool day;
  } cases[] = {
      {"sub-sun point", 321, dayRow, true},
      {"antipode", 1 + 10, nightRow, false},  // column 1 and a little east, clear of the map's edge
      {"6 hours east of the sub-sun point, north", 321 + 160 + 20, rowOf(60.0), false},
      {"south polar summer", 100, rowOf(-80.0), true},
      {"north polar winter, Arctic Ocean", 40, rowOf(78.0), false},
  };
  for (const auto& c : cases) {
    const double share = whiteShare(img, c.x, c.y, 8);
    if (c.day)
      EXPECT_GT(share, 0.8) << "case " << c.name << ": want day (mostly white), got white share " << share;
    else
      EXPECT_LT(share, 0.2) << "case " << c.name << ": want night (mostly black), got white share " << share;
  }
}

TEST(RenderPicture, BandSitsBelowTheMapWithItsRedTimeLine) {
  const QImage img = render::renderPicture(kSolstice, 640, 320 + kBand, true, false, kBand);
  ASSERT_EQ(img.size(), QSize(640, 320 + kBand));
  int redInMap = 0, redInBand = 0, greyInBand = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      if (p == 0xFF0000) ++(y < 320 ? redInMap : redInBand);
      if (p == 0xC0C0C0 && y >= 320) ++greyInBand;
    }
  EXPECT_EQ(redInMap, 0);
  EXPECT_GT(redInBand, 200) << "the time line is drawn in red";
  EXPECT_GT(greyInBand, 640 * kBand / 2) << "on a grey band";
}

TEST(RenderPicture, InvertFlipsEveryPixelOfMapAndBand) {
  for (const bool showTime : {true, false}) {
    QImage plain = render::renderPicture(kSolstice, 500, 300, showTime, false, kBand);
    const QImage inverted = render::renderPicture(kSolstice, 500, 300, showTime, true, kBand);
    plain.invertPixels();
    EXPECT_TRUE(plain == inverted) << "case showTime=" << showTime;
  }
}

TEST(RenderPicture, RepeatedRendersInOneProcessDoNotInfluenceEachOther) {
  // The one clock record is reused; a stale drawn column or table would shift the shading.
  const QImage first = render::renderPicture(kJ2000, 640, 344, true, false, kBand);
  (void)render::renderPicture(kSolstice, 640, 344, true, false, kBand);
  (void)render::renderMap(kSolstice + 3 * 3600, false);
  const QImage again = render::renderPicture(kJ2000, 640, 344, true, false, kBand);
  EXPECT_TRUE(first == again);
}

// The sky's layers go over the map area only, in the display's look: grey twilight tones in
// colour, black and white stipples with --invert; the band stays as it was.
TEST(RenderPicture, SkyLayersCoverTheMapInTheLookOfTheDisplay) {
  for (const bool invert : {false, true}) {
    const QImage classic = render::renderPicture(kSolstice, 640, 320 + kBand, true, invert, kBand);
    const QImage sky =
        render::renderPicture(kSolstice, 640, 320 + kBand, true, invert, kBand, {true, true, true});
    ASSERT_EQ(sky.size(), classic.size());
    EXPECT_EQ(sky.copy(0, 320, 640, kBand), classic.copy(0, 320, 640, kBand))
        << "invert " << invert << ": band";
    int changed = 0, grey = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 640; ++x) {
        const QRgb p = sky.pixel(x, y) & 0xFFFFFF;
        changed += p != (classic.pixel(x, y) & 0xFFFFFF) ? 1 : 0;
        grey += p != 0xFFFFFF && p != 0 ? 1 : 0;
      }
    EXPECT_GT(changed, 5000) << "invert " << invert << ": twilight over the map";
    if (invert)
      EXPECT_EQ(grey, 0) << "two-colour look: black and white only";
    else
      EXPECT_GT(grey, 5000) << "colour look: twilight tones";
  }
}

TEST(RenderMap, IsThePictureWithoutBandUnscaledAndItsPbmSaysTheSame) {
  const QImage map = render::renderMap(kSolstice, false);
  ASSERT_EQ(map.size(), QSize(kMapWidth, kMapHeight));
  ASSERT_EQ(map.format(), QImage::Format_MonoLSB);
  const QImage picture = render::renderPicture(kSolstice, 640, 320, false, false, kBand);
  const QImage pbm = QImage::fromData(render::encodePbm(map), "PBM");
  ASSERT_FALSE(pbm.isNull());
  const QByteArray bytes = render::encodePbm(map);
  EXPECT_TRUE(bytes.startsWith("P4\n640 320\n")) << bytes.left(12).toStdString();
  EXPECT_EQ(bytes.size(), 11 + 80 * 320) << "raw 1-bit rows";

  QImage inverted = render::renderMap(kSolstice, true);
  int mismatches = 0;
  for (int y = 0; y < kMapHeight; ++y)
    for (int x = 0; x < kMapWidth; ++x) {
      const bool white = (picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      mismatches += white != ((map.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
      mismatches += white != ((pbm.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
      mismatches += white == ((inverted.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF);
    }
  EXPECT_EQ(mismatches, 0);
}

// A PNG gives back every pixel of its picture: two colours (1 bit), a palette of up to 256, and
// more colours than a palette holds (the places' labels and paths have more), at either level.
TEST(EncodePng, DecodesToEveryPixelOfThePicture) {
  for (const int colours : {2, 5, 256, 257, 300}) {
    QImage picture(40, 10, QImage::Format_RGB32);
    for (int i = 0; i < 400; ++i)  // colour k: red k mod 256, green k / 256
      picture.setPixel(i % 40, i / 40, qRgb((i % colours) & 0xFF, (i % colours) >> 8, 0x40));
    for (const QByteArray& png : {render::encodePng(picture), render::encodePng(picture, 6)}) {
      const QImage back = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
      EXPECT_TRUE(back == picture) << colours << " colours";
    }
  }
  // The level is zlib's: 0 stores the map's 80 bytes a row as they are, 9 packs them.
  const QImage map = render::renderPicture(kSolstice, 640, 320, false, false, kBand);
  EXPECT_GT(render::encodePng(map, 0).size(), 80 * 320);
  EXPECT_LT(render::encodePng(map, 9).size(), 80 * 320 / 4);
}

// The renderer keeps a clock record of its own: a window's record (here set up for a tiny
// raster) is neither used nor changed by a snapshot.
// The places layer goes over the map and nowhere else; in the two-colour look it keeps the
// map black and white.
TEST(RenderPicture, PlacesAreDrawnOverTheMapOnly) {
  clockface::PlacesScene scene;
  scene.home = clockface::Marker{{61.22, -149.9}, QStringLiteral("Anchorage")};
  scene.dx = clockface::Marker{{35.69, 139.69}, QStringLiteral("Tokyo")};
  scene.greatCircle = true;
  for (const bool invert : {false, true}) {
    const QImage plain = render::renderPicture(kSolstice, 640, 320 + kBand, true, invert, kBand);
    const QImage with = render::renderPicture(kSolstice, 640, 320 + kBand, true, invert, kBand, {}, scene);
    const QRect band(0, 320, 640, kBand);
    EXPECT_EQ(with.copy(band), plain.copy(band)) << "invert " << invert;
    EXPECT_NE(with.copy(0, 0, 640, 320), plain.copy(0, 0, 640, 320)) << "invert " << invert;
    if (!invert) continue;
    int grey = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 640; ++x)
        if (const QRgb c = with.pixel(x, y) & 0xFFFFFF; c != 0 && c != 0xFFFFFF) ++grey;
    EXPECT_EQ(grey, 0) << "pixels neither black nor white in the two-colour look";
  }
}

TEST(RenderPicture, KeepsAClockRecordOfItsOwn) {
  makeClockContext(&clockblock, 16, 2);
  clockblock.now = 0;
  const QImage first = render::renderPicture(kSolstice, 640, 320, false, false, kBand);
  EXPECT_EQ(clockblock.height, 2);
  EXPECT_EQ(clockblock.drawnCol, -1);
  EXPECT_EQ(clockblock.now, 0);
  EXPECT_EQ(render::renderPicture(kSolstice, 640, 320, false, false, kBand), first);
}

// A crisp picture is the classic one with the map area drawn crisp: the same band, the crisp
// map at the area's own size above it, and both inverted with invert.
TEST(RenderCrispPicture, ClassicBandAndTheCrispMapAboveIt) {
  struct Case {
    const char* name;
    int width, height;
    bool showTime, invert;
  };
  const Case cases[] = {
      {"band, 1280 x 700", 1280, 700, true, false},
      {"band, inverted", 1000, 540, true, true},
      {"map only", 800, 400, false, false},
  };
  for (const Case& c : cases) {
    const QImage crisp =
        render::renderCrispPicture(kSolstice, c.width, c.height, c.showTime, c.invert, kBand, {});
    const QImage classic = render::renderPicture(kSolstice, c.width, c.height, c.showTime, c.invert, kBand);
    ASSERT_EQ(crisp.size(), QSize(c.width, c.height)) << c.name;
    const int mapHeight = c.height - (c.showTime ? clockface::bandOnScreen(kBand, c.height) : 0);
    EXPECT_EQ(crisp.copy(0, mapHeight, c.width, c.height - mapHeight),
              classic.copy(0, mapHeight, c.width, c.height - mapHeight))
        << c.name << ": band";
    QImage map = clockface::crispMap(kSolstice, c.width, mapHeight);
    if (c.invert) map.invertPixels();
    EXPECT_EQ(crisp.copy(0, 0, c.width, mapHeight), map) << c.name << ": map";
  }
  EXPECT_TRUE(render::renderCrispPicture(kSolstice, 16384, 400, false, false, kBand, {}).isNull())
      << "wider than the crisp map can be";
  render::Scene tooWide(16384, 400, false, false, kBand, clockface::CrispOptions{});
  EXPECT_TRUE(tooWide.picture(kSolstice).isNull());
}

// A map area narrower or lower than the crisp map's 2 pixels is left white under the band,
// alone and in a Scene, not taken for a lack of memory.
TEST(RenderCrispPicture, MapAreaTooSmallForTheCrispMapStaysWhite) {
  const QSize sizes[] = {{1, 100}, {100, 1}, {1, 1}};
  for (const QSize size : sizes) {
    const int w = size.width(), h = size.height();
    const QImage classic = render::renderPicture(kSolstice, w, h, true, false, kBand);
    const int mapHeight = h - clockface::bandOnScreen(kBand, h);
    QImage expected = classic;
    for (int y = 0; y < mapHeight; ++y)
      for (int x = 0; x < w; ++x) expected.setPixel(x, y, qRgb(255, 255, 255));
    EXPECT_EQ(render::renderCrispPicture(kSolstice, w, h, true, false, kBand, {}), expected) << w << "x" << h;
    render::Scene scene(w, h, true, false, kBand, clockface::CrispOptions{});
    EXPECT_EQ(scene.picture(kSolstice), expected) << w << "x" << h << " in a Scene";
  }
}

// A crisp picture carries what was asked over its map: each layer changes pixels at its own
// place and nowhere far from it. The Sun stands over 23.438 N 0.454 E (umbrixwin-sky) at x
// 320.8, y 118.3 of the 640 x 320 map; home, Berlin, at 343.8, 66.6.
TEST(RenderRequested, CrispPicturesCarryTheSunAndThePlaces) {
  render::Options o;
  o.width = 640;
  o.height = 320;
  o.showTime = false;
  o.crisp = true;
  const QImage plain = render::renderRequested(o, kSolstice, kBand);
  const struct {
    const char* name;
    bool sun;
    std::optional<clockface::Marker> home;
    QPoint at;
  } cases[] = {
      {"the Sun", true, std::nullopt, {321, 118}},
      {"home", false, clockface::Marker{{52.52, 13.405}, "Berlin"}, {344, 67}},
  };
  for (const auto& c : cases) {
    render::Options with = o;
    with.sun = c.sun;
    with.places.home = c.home;
    const QImage layered = render::renderRequested(with, kSolstice, kBand);
    ASSERT_EQ(layered.size(), plain.size()) << c.name;
    int near = 0, far = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        if (layered.pixel(x, y) == plain.pixel(x, y)) continue;
        const int d = std::max(std::abs(x - c.at.x()), std::abs(y - c.at.y()));
        near += d <= 3;
        far += d > 100;
      }
    EXPECT_GT(near, 0) << c.name;
    EXPECT_EQ(far, 0) << c.name;
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // also when CTest only lists the cases
  tzset();
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
