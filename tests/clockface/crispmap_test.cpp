// The crisp map: the lit region against the classic shading, the coastline where the coasts
// are, the land fill, the device pixel ratio, and what it refuses to draw.
#include "clockface/crispmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "bitmaps/bitmaps.h"
#include "bitmaps/coastlines.h"
#include "clockface/clockface.h"
#include "clockface/skylayer.h"
#include "daynight/daynight.h"
#include "sky/sky.h"
#include "surface/surface.h"

namespace {

using clockface::crispMap;
using clockface::CrispOptions;

constexpr QRgb kWhiteRgb = 0xFFFFFFFF;

struct Instant {
  const char* name;
  std::int64_t when;
};
const Instant kInstants[] = {
    {"June solstice, 12:00 UTC", 1782043200},
    {"December solstice, 06:30 UTC", 1797834600},
    {"near the March equinox, 18:00 UTC", 1774029600},
    {"an arbitrary evening (sub-sun column near the right edge)", 1700000000},
};

// The classic 640 x 320 shading alone: a black raster after one update of a fresh clock
// record, lit pixels white.
QImage classicLit(std::int64_t when) {
  auto map = platform::Raster::createMono(kMapWidth, kMapHeight);
  map->image().fill(0);
  auto mem = platform::Surface::createCompatible();
  mem->attach(map.get());
  clockstate s;
  makeClockContext(&s, kMapWidth, kMapHeight);
  s.now = when;
  updimage(*mem, &s);
  mem->attach(nullptr);
  return map->image().convertToFormat(QImage::Format_RGB32);
}

bool lit(const QImage& img, int x, int y) {
  return img.pixel(x, y) == kWhiteRgb;
}

TEST(CrispMap, LitRegionIsTheClassicOneAtItsSizeAndFollowsItWhenLarger) {
  const CrispOptions noCoast{false, false};
  for (const Instant& c : kInstants) {
    const QImage classic = classicLit(c.when);
    EXPECT_EQ(crispMap(c.when, kMapWidth, kMapHeight, 1.0, noCoast), classic) << c.name << ": 640 x 320";

    // Three times the size: every pixel agrees with the classic pixel it lies in, except
    // next to the terminator, where the classic pixel is coarser: there a classic pixel of
    // the other state lies within 2 classic pixels.
    const QImage big = crispMap(c.when, 3 * kMapWidth, 3 * kMapHeight, 1.0, noCoast);
    ASSERT_EQ(big.size(), QSize(1920, 960));
    long differ = 0;
    int worstReach = 0;
    for (int y = 0; y < big.height(); ++y) {
      for (int x = 0; x < big.width(); ++x) {
        const int cx = x / 3, cy = y / 3;
        const bool want = lit(classic, cx, cy);
        if (lit(big, x, y) == want) continue;
        ++differ;
        int reach = 99;
        for (int dy = -3; dy <= 3; ++dy)
          for (int dx = -3; dx <= 3; ++dx) {
            const int qx = (cx + dx + kMapWidth) % kMapWidth, qy = std::clamp(cy + dy, 0, kMapHeight - 1);
            if (lit(classic, qx, qy) != want) reach = std::min(reach, std::max(std::abs(dx), std::abs(dy)));
          }
        worstReach = std::max(worstReach, reach);
      }
    }
    EXPECT_LE(worstReach, 2) << c.name << ": a differing pixel far from the classic terminator";
    EXPECT_LT(differ, 1920 * 960 / 100) << c.name << ": pixels differing from the classic shading";
    std::printf("%s: %ld pixels differ from the classic shading, at most %d classic pixels from it\n", c.name,
                differ, worstReach);
  }
}

// The coast pixels of a crisp map: where drawing the coastline changed a pixel.
QImage coastMask(std::int64_t when, int width, int height) {
  const QImage with = crispMap(when, width, height, 1.0, {true, false});
  const QImage without = crispMap(when, width, height, 1.0, {false, false});
  QImage mask(width, height, QImage::Format_Grayscale8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) mask.scanLine(y)[x] = with.pixel(x, y) != without.pixel(x, y) ? 255 : 0;
  return mask;
}

bool coastNear(const QImage& mask, double lon, double lat, int radius) {
  const int x = static_cast<int>((lon + 180) / 360 * mask.width());
  const int y = static_cast<int>((90 - lat) / 180 * mask.height());
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int qx = x + dx, qy = y + dy;
      if (qx >= 0 && qy >= 0 && qx < mask.width() && qy < mask.height() && mask.scanLine(qy)[qx] != 0)
        return true;
    }
  return false;
}

TEST(CrispMap, CoastlineIsThinAndWhereTheCoastsAre) {
  const std::int64_t when = kInstants[0].when;
  const QImage mask = coastMask(when, 1920, 960);
  struct Place {
    const char* name;
    double lon, lat;
    bool coast;  // want a coast pixel within 2 pixels (about 0.4 degree)
  };
  const Place places[] = {
      {"Europa Point, Gibraltar", -5.345, 36.11, true},
      {"Cape of Good Hope", 18.474, -34.357, true},
      {"Nordkapp", 25.78, 71.17, true},
      {"Cape Dezhnev", -169.65, 66.08, true},
      {"Honolulu", -157.86, 21.3, true},
      {"Ocean Beach, San Francisco", -122.51, 37.78, true},
      {"Central Pacific", -140, -10, false},
      {"South Atlantic", -20, -40, false},
      {"Sahara", 10, 22, false},
      {"Siberia", 100, 62, false},
  };
  for (const Place& p : places) {
    EXPECT_EQ(coastNear(mask, p.lon, p.lat, 2), p.coast)
        << p.name << ": want " << (p.coast ? "coast" : "no coast");
  }

  // Against the classic bitmap, within 86 degrees of the equator: three times the width and
  // height gives about three times the coast pixels of a thin line (not nine, as a stretch
  // would), and runs of coast pixels along a row are not the stretch's multiples of 3.
  long classic = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    if (std::abs(90 - (y + 0.5) * 180.0 / kMapHeight) > 86) continue;
    for (int x = 0; x < kMapWidth; ++x)
      classic += (large_map_bits[y * kMapBytesPerRow + x / 8] >> (x % 8)) & 1;
  }
  long crisp = 0, runs = 0, runsOfThree = 0;
  for (int y = 0; y < mask.height(); ++y) {
    if (std::abs(90 - (y + 0.5) * 180.0 / mask.height()) > 86) continue;
    int run = 0;
    for (int x = 0; x <= mask.width(); ++x) {
      const bool on = x < mask.width() && mask.scanLine(y)[x] != 0;
      crisp += on;
      if (on) {
        ++run;
      } else if (run > 0) {
        ++runs;
        runsOfThree += run % 3 == 0;
        run = 0;
      }
    }
  }
  const double ratio = static_cast<double>(crisp) / static_cast<double>(classic);
  std::printf(
      "coast pixels: crisp 1920 x 960 %ld, classic 640 x 320 %ld, ratio %.2f; runs %ld, multiples of 3 %ld\n",
      crisp, classic, ratio, runs, runsOfThree);
  EXPECT_GE(ratio, 2.2);
  EXPECT_LE(ratio, 4.0);
  EXPECT_LT(runsOfThree * 2, runs);
}

// Every island keeps at least one pixel, as on the classic map: one smaller than a pixel (the
// Mariana Islands at 640 x 320) can pass between the pixel centres and leave no line.
TEST(CrispMap, EveryIslandLeavesAPixel) {
  const bitmaps::Coastlines& world = bitmaps::coastlines();
  ASSERT_FALSE(world.coasts.isEmpty());
  for (const QSize size : {QSize(640, 320), QSize(1001, 333), QSize(1920, 960)}) {
    const QImage mask = coastMask(kInstants[0].when, size.width(), size.height());
    const QTransform toPixels =
        QTransform::fromScale(size.width() / 360.0, -size.height() / 180.0).translate(180.0, -90.0);
    int missing = 0;
    for (const QPolygonF& line : world.coasts) {
      const QRect box = toPixels.mapRect(line.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1) &
                        QRect(QPoint(0, 0), size);
      bool found = false;
      for (int y = box.top(); y <= box.bottom() && !found; ++y)
        for (int x = box.left(); x <= box.right() && !found; ++x) found = mask.scanLine(y)[x] != 0;
      if (!found) ++missing;
    }
    EXPECT_EQ(missing, 0) << size.width() << " x " << size.height() << ": coast lines without a pixel";
  }
  // Saipan, Tinian and Guam at the classic size.
  const QImage mask = coastMask(kInstants[0].when, kMapWidth, kMapHeight);
  const QPointF marianas[] = {{145.75, 15.19}, {145.63, 14.99}, {144.79, 13.44}};
  for (const QPointF p : marianas) EXPECT_TRUE(coastNear(mask, p.x(), p.y(), 1)) << p.y() << " N";
}

TEST(CrispMap, LandIsFilledOnlyWhenAsked) {
  const std::int64_t when = kInstants[0].when;  // noon UTC: Africa lit, the Pacific dark
  const QImage plain = crispMap(when, 1920, 960, 1.0, {true, false});
  const QImage land = crispMap(when, 1920, 960, 1.0, {true, true});
  const auto at = [](const QImage& img, double lon, double lat) {
    return img.pixel(static_cast<int>((lon + 180) / 360 * img.width()),
                     static_cast<int>((90 - lat) / 180 * img.height()));
  };
  // Land takes the coast colour: black where lit, white where dark; sea keeps its colour.
  EXPECT_EQ(at(plain, 10, 22), kWhiteRgb) << "Sahara, lit, without land";
  EXPECT_EQ(at(land, 10, 22), 0xFF000000) << "Sahara, lit, with land";
  EXPECT_EQ(at(plain, 135, -25), 0xFF000000) << "Australia, dark, without land";
  EXPECT_EQ(at(land, 135, -25), kWhiteRgb) << "Australia, dark, with land";
  EXPECT_EQ(at(land, -140, -10), at(plain, -140, -10)) << "Central Pacific";
  EXPECT_EQ(at(land, -20, -40), at(plain, -20, -40)) << "South Atlantic";
}

// On the June solstice the Sun stays up all day at 80 N and down at 80 S: those rows are
// wholly lit and wholly dark at any width, odd ones too (an odd width has no centred span of
// the whole row).
TEST(CrispMap, PolarDayAndNightRowsAreWholeAtOddWidths) {
  const std::int64_t when = kInstants[0].when;
  for (const QSize size : {QSize(641, 321), QSize(999, 500), QSize(3, 19)}) {
    const QImage img = crispMap(when, size.width(), size.height(), 1.0, {false, false});
    ASSERT_EQ(img.size(), size);
    const int north = static_cast<int>((90 - 80) / 180.0 * size.height());
    const int south = static_cast<int>((90 + 80) / 180.0 * size.height());
    for (int x = 0; x < size.width(); ++x) {
      EXPECT_TRUE(lit(img, x, north)) << size.width() << " wide: column " << x << " at 80 N";
      EXPECT_FALSE(lit(img, x, south)) << size.width() << " wide: column " << x << " at 80 S";
    }
  }
}

TEST(CrispMap, DrawsInDevicePixelsAndKeepsTheRatio) {
  const std::int64_t when = kInstants[1].when;
  const QImage hidpi = crispMap(when, 960, 480, 2.0);
  ASSERT_FALSE(hidpi.isNull());
  EXPECT_EQ(hidpi.size(), QSize(1920, 960));
  EXPECT_EQ(hidpi.devicePixelRatio(), 2.0);
  QImage plain = crispMap(when, 1920, 960, 1.0);
  plain.setDevicePixelRatio(2.0);
  EXPECT_EQ(hidpi, plain);
}

// The mapper keeps the coastline of the last size: its maps are drawCrispMap's, across
// instants, a change of size and a ratio.
TEST(CrispMapper, GivesDrawCrispMapsPixelsAtEverySize) {
  clockface::CrispMapper mapper({true, true});
  struct Step {
    int width, height;
    qreal dpr;
    std::int64_t when;
  };
  const Step steps[] = {{800, 400, 1, kInstants[0].when},
                        {800, 400, 1, kInstants[1].when},
                        {1000, 500, 1, kInstants[1].when},
                        {500, 250, 2, kInstants[2].when},
                        {1000, 500, 1, kInstants[3].when}};
  for (const Step& s : steps) {
    QImage got(static_cast<int>(s.width * s.dpr), static_cast<int>(s.height * s.dpr), QImage::Format_RGB32);
    got.setDevicePixelRatio(s.dpr);
    ASSERT_TRUE(mapper.draw(got, s.when));
    EXPECT_EQ(got, crispMap(s.when, s.width, s.height, s.dpr, {true, true})) << s.width << " x " << s.height;
  }
  QImage mono(64, 32, QImage::Format_Mono);
  EXPECT_FALSE(mapper.draw(mono, kInstants[0].when));
}

// The window's crisp map: the client area above the band is the crisp map of that size
// (inverted for NotSrcCopy), the band rows are left to drawText, and the surface counts the
// change.
TEST(CrispImage, FillsTheClientAreaAboveTheBand) {
  constexpr int kBand = 24;
  constexpr QRgb kSentinel = 0xFF123456;
  clockface::CrispImage face;
  struct Case {
    int width, height;
    bool showTime;
    platform::RasterOp op;
  };
  const Case cases[] = {
      {900, 500, true, platform::RasterOp::SrcCopy},
      {900, 500, true, platform::RasterOp::NotSrcCopy},
      {1200, 600, false, platform::RasterOp::SrcCopy},
  };
  for (const Case& c : cases) {
    QImage client(c.width, c.height, QImage::Format_RGB32);
    client.fill(kSentinel);
    platform::Surface dc(&client);
    ASSERT_TRUE(face.draw(dc, c.width, c.height, c.showTime, kBand, c.op, kInstants[2].when));
    const int mapHeight = c.height - (c.showTime ? clockface::bandOnScreen(kBand, c.height) : 0);
    QImage want = crispMap(kInstants[2].when, c.width, mapHeight);
    if (c.op == platform::RasterOp::NotSrcCopy) want.invertPixels();
    EXPECT_EQ(client.copy(0, 0, c.width, mapHeight), want) << c.width << " x " << c.height;
    for (int y = mapHeight; y < c.height; ++y) ASSERT_EQ(client.pixel(0, y), kSentinel) << "band row " << y;
    EXPECT_EQ(dc.drawnRect().top(), 0);
    EXPECT_GE(dc.drawnRect().bottom(), mapHeight - 40) << "the change is counted";
  }
  QImage tiny(10, 10, QImage::Format_RGB32);
  platform::Surface dc(&tiny);
  EXPECT_FALSE(face.draw(dc, 10, 1, false, kBand, platform::RasterOp::SrcCopy, kInstants[0].when));
}

// Crisp twilight against the stretched twilight picture of the same size: both take each
// pixel's class from sky::fillLight, so they differ only where one of them has a coastline
// pixel (the crisp line, or the bitmap pixel under the pixel's centre).
TEST(CrispMapper, TwilightTonesAreTheTwilightPicturesOffTheCoast) {
  constexpr int kW = 1280, kH = 640;
  const sky::Geo subsolar = sky::subSolarPoint(static_cast<double>(kInstants[2].when));
  const QImage mask = coastMask(kInstants[2].when, kW, kH);
  for (const clockface::Look look : {clockface::Look::Colour, clockface::Look::TwoColour}) {
    clockface::CrispMapper mapper;
    QImage crisp(kW, kH, QImage::Format_RGB32);
    ASSERT_TRUE(mapper.drawTwilight(crisp, subsolar, look));
    clockface::TwilightPicture stretched;
    ASSERT_TRUE(stretched.resize(kW, kH, look));
    stretched.update(subsolar);
    const QImage& classic = stretched.raster()->image();
    long differ = 0, unexplained = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if (crisp.pixel(x, y) == classic.pixel(x, y)) continue;
        ++differ;
        const int bx = (2 * x + 1) * kMapWidth / (2 * kW), by = (2 * y + 1) * kMapHeight / (2 * kH);
        const bool bitmapCoast = (large_map_bits[by * kMapBytesPerRow + bx / 8] >> (bx % 8)) & 1;
        if (mask.scanLine(y)[x] == 0 && !bitmapCoast) ++unexplained;
      }
    EXPECT_EQ(unexplained, 0) << "pixels differing off both coastlines";
    EXPECT_GT(differ, 1000) << "the two coastlines are not the same";
    EXPECT_EQ(crispMap(kInstants[2].when, kW, kH, 1.0, {.twilight = true, .look = look}), crisp)
        << "the twilight option draws the same";
  }
  QImage mono(64, 32, QImage::Format_Mono);
  clockface::CrispMapper mapper;
  EXPECT_FALSE(mapper.drawTwilight(mono, subsolar, clockface::Look::Colour));
}

TEST(CrispMap, RefusesWhatItCannotDrawAndLeavesItAlone) {
  struct Case {
    const char* name;
    QImage image;
  };
  Case cases[] = {
      {"monochrome", QImage(64, 32, QImage::Format_Mono)},
      {"1 x 1", QImage(1, 1, QImage::Format_RGB32)},
      {"wider than 16383", QImage(16384, 2, QImage::Format_RGB32)},
      {"null", QImage()},
  };
  for (Case& c : cases) {
    c.image.fill(0x12);
    const QImage before = c.image;
    EXPECT_FALSE(clockface::drawCrispMap(c.image, kInstants[0].when)) << c.name;
    EXPECT_EQ(c.image, before) << c.name << ": drawn on";
  }
  // The bounds themselves are drawn.
  for (const QSize size : {QSize(2, 2), QSize(16383, 2), QSize(2, 16383)}) {
    QImage image(size, QImage::Format_RGB32);
    EXPECT_TRUE(clockface::drawCrispMap(image, kInstants[0].when)) << size.width() << " x " << size.height();
  }
  EXPECT_TRUE(crispMap(kInstants[0].when, 0, 10).isNull());
  EXPECT_TRUE(crispMap(kInstants[0].when, 10000, 100, 2.0).isNull()) << "20000 device pixels wide";
  EXPECT_TRUE(crispMap(kInstants[0].when, 100, 100, 0.0).isNull()) << "ratio 0";
}

}  // namespace
