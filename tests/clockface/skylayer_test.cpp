// The sky layer: the twilight picture's tones and stipples per class, its coastline where the
// classic map has it, the incremental update, and the Sun's and the Moon's markers.
#include "clockface/skylayer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bitmaps/bitmaps.h"

namespace {

constexpr double kSolstice = 1782043200;  // 2026-06-21T12:00:00Z
constexpr double kEquinox = 1774018000;   // 2026-03-20T14:46:40Z
constexpr QRgb kWhiteRgb = 0xFFFFFFFF;
constexpr QRgb kBlackRgb = 0xFF000000;

std::vector<sky::Light> classesAt(double utc, int w, int h) {
  std::vector<sky::Light> c(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  EXPECT_TRUE(sky::fillLight(sky::subSolarPoint(utc), w, h, c));
  return c;
}

// The classic coastline bit under the centre of pixel (x, y) of a w x h picture.
bool coastAt(int x, int y, int w, int h) {
  const int sx = (2 * x + 1) * kMapWidth / (2 * w), sy = (2 * y + 1) * kMapHeight / (2 * h);
  return (large_map_bits[sy * kMapBytesPerRow + sx / 8] >> (sx % 8)) & 1;
}

struct Size {
  int w, h;
};

// Colour: the ground of every pixel is its class's grey, and the coastline stands out on each
// (black on the light classes, white on the dark ones, at least 113 grey levels away).
TEST(TwilightPicture, ColourToneOfEachClassAndAReadableCoast) {
  for (const Size s : {Size{640, 320}, Size{1000, 431}, Size{64, 32}}) {
    for (const double t : {kSolstice, kEquinox}) {
      clockface::TwilightPicture p;
      ASSERT_TRUE(p.resize(s.w, s.h, clockface::Look::Colour));
      EXPECT_EQ(p.update(sky::subSolarPoint(t)), static_cast<long>(s.w) * s.h);
      const QImage& img = p.raster()->image();
      const std::vector<sky::Light> c = classesAt(t, s.w, s.h);
      long wrong = 0, unreadable = 0;
      for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
          const sky::Light l = c[static_cast<std::size_t>(y) * s.w + x];
          const int ground = sky::pgmValue(l), got = qGray(img.pixel(x, y));
          if (!coastAt(x, y, s.w, s.h)) {
            wrong += got != ground;
          } else {
            unreadable += std::abs(got - ground) < 113;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << s.w << "x" << s.h << " at " << t;
      EXPECT_EQ(unreadable, 0) << s.w << "x" << s.h << " at " << t;
    }
  }
}

// Two colours: black and white only, the coastline where the classic map has it, and each
// class its own share of white dots on the ground.
TEST(TwilightPicture, TwoColourStipplesOneDensityPerClass) {
  constexpr int w = 1280, h = 640;
  clockface::TwilightPicture p;
  ASSERT_TRUE(p.resize(w, h, clockface::Look::TwoColour));
  p.update(sky::subSolarPoint(kEquinox));
  const QImage& img = p.raster()->image();
  const std::vector<sky::Light> c = classesAt(kEquinox, w, h);
  long white[5] = {}, ground[5] = {}, grey = 0, coastWrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const QRgb px = img.pixel(x, y);
      grey += px != kWhiteRgb && px != kBlackRgb;
      const auto l = static_cast<int>(c[static_cast<std::size_t>(y) * w + x]);
      if (coastAt(x, y, w, h)) {
        // Dark on day and civil twilight, light on the darker classes.
        coastWrong += px != (l >= static_cast<int>(sky::Light::Civil) ? kBlackRgb : kWhiteRgb);
      } else {
        ++ground[l];
        white[l] += px == kWhiteRgb;
      }
    }
  }
  EXPECT_EQ(grey, 0);
  EXPECT_EQ(coastWrong, 0);
  for (int l = 0; l < 5; ++l) {
    ASSERT_GT(ground[l], 1000) << "class " << l;
    const double share = static_cast<double>(white[l]) / static_cast<double>(ground[l]);
    std::printf("class %d: %.3f white, want %d/16\n", l, share, clockface::kStippleDensity[l]);
    EXPECT_NEAR(share, clockface::kStippleDensity[l] / 16.0, 0.02) << "class " << l;
    if (l > 0) {
      EXPECT_GT(clockface::kStippleDensity[l], clockface::kStippleDensity[l - 1]) << "class " << l;
    }
  }
}

// An update rewrites exactly the pixels whose class changed and leaves the picture as a fresh
// one drawn for the new instant; changedRect bounds them.
TEST(TwilightPicture, UpdateWritesOnlyPixelsWhoseClassChanged) {
  struct Case {
    const char* name;
    Size size;
    clockface::Look look;
    double from, step;  // s
  } cases[] = {
      {"10 s, window size", {640, 320}, clockface::Look::Colour, kSolstice, 10},
      {"10 s, large", {1920, 960}, clockface::Look::TwoColour, kEquinox, 10},
      {"one hour", {640, 320}, clockface::Look::TwoColour, kSolstice, 3600},
      {"half a day", {333, 200}, clockface::Look::Colour, kEquinox, 43200},
      {"same instant", {640, 320}, clockface::Look::Colour, kEquinox, 0},
  };
  for (const Case& c : cases) {
    const int w = c.size.w, h = c.size.h;
    clockface::TwilightPicture p, fresh;
    ASSERT_TRUE(p.resize(w, h, c.look) && fresh.resize(w, h, c.look)) << c.name;
    p.update(sky::subSolarPoint(c.from));
    const long written = p.update(sky::subSolarPoint(c.from + c.step));
    fresh.update(sky::subSolarPoint(c.from + c.step));

    const std::vector<sky::Light> before = classesAt(c.from, w, h), after = classesAt(c.from + c.step, w, h);
    long changed = 0;
    QRect box;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        if (before[i] != after[i]) {
          ++changed;
          box |= QRect(x, y, 1, 1);
        }
      }
    }
    std::printf("%-18s %dx%d: %ld pixels written\n", c.name, w, h, written);
    EXPECT_EQ(written, changed) << c.name;
    EXPECT_EQ(p.changedRect(), box) << c.name;
    EXPECT_TRUE(p.raster()->image() == fresh.raster()->image()) << c.name << ": differs from a fresh picture";
  }
}

TEST(TwilightPicture, ResizeRefusesBadSizesAndRedrawsOnAChange) {
  clockface::TwilightPicture p;
  for (const Size s : {Size{0, 320}, Size{640, 0}, Size{-1, -1}, Size{16385, 10}, Size{10, 16385}}) {
    EXPECT_FALSE(p.resize(s.w, s.h, clockface::Look::Colour)) << s.w << "x" << s.h;
    EXPECT_EQ(p.raster(), nullptr) << s.w << "x" << s.h;
    EXPECT_EQ(p.update({0, 0}), 0) << s.w << "x" << s.h;
  }
  ASSERT_TRUE(p.resize(64, 32, clockface::Look::Colour));
  EXPECT_EQ(p.update({10, 20}), 64 * 32);
  ASSERT_TRUE(p.resize(64, 32, clockface::Look::Colour));
  EXPECT_EQ(p.update({10, 20}), 0) << "the same size and look keep the picture";
  ASSERT_TRUE(p.resize(64, 32, clockface::Look::TwoColour));
  EXPECT_EQ(p.update({10, 20}), 64 * 32) << "a new look draws everything";
  ASSERT_TRUE(p.resize(65, 32, clockface::Look::TwoColour));
  EXPECT_EQ(p.update({10, 20}), 65 * 32) << "a new size draws everything";
}

// Pixels of img that differ from background.
struct Marked {
  long count = 0, white = 0, black = 0;
  double sumX = 0, sumY = 0;
  QRect box;
};
Marked marked(const QImage& img, QRgb background) {
  Marked m;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb px = img.pixel(x, y);
      if (px == background) continue;
      ++m.count;
      m.white += px == kWhiteRgb;
      m.black += px == kBlackRgb;
      m.sumX += x + 0.5;
      m.sumY += y + 0.5;
      m.box |= QRect(x, y, 1, 1);
    }
  }
  return m;
}

// The Sun's marker: centred on the sub-solar point, shown on black and on white, drawn at both
// edges on the antimeridian, and kept inside the map area.
TEST(Markers, SunSitsOnItsPointAndShowsOnEveryBackground) {
  struct Case {
    const char* name;
    sky::Geo point;
    bool wraps;
  } cases[] = {
      {"June solstice", {23.44, 0.45}, false},
      {"southern summer, far east", {-23.4, 150.0}, false},
      {"on the antimeridian", {0.0, 179.9}, true},
      {"by the south pole, above the band", {-89.9, -30.0}, false},
  };
  for (const Case& c : cases) {
    for (const QRgb background : {kBlackRgb, kWhiteRgb}) {
      QImage img(640, 345, QImage::Format_RGB32);  // a map of 320 rows above a band
      img.fill(background);
      const QRect area(0, 0, 640, 320);
      clockface::drawSunMarker(img, area, c.point);
      const Marked m = marked(img, background);
      ASSERT_GT(m.count, 20) << c.name;
      EXPECT_GT(m.white + m.black, 0) << c.name;
      EXPECT_EQ(m.white + m.black, m.count) << c.name << ": only black and white";
      EXPECT_LE(m.box.bottom(), 319) << c.name << ": outside the map area";
      EXPECT_TRUE(clockface::markerBounds(area, c.point).contains(m.box)) << c.name << ": outside its bounds";
      if (c.wraps) {
        EXPECT_EQ(m.box.left(), 0) << c.name;
        EXPECT_EQ(m.box.right(), 639) << c.name;
        continue;
      }
      if (c.point.lat < -85) {
        EXPECT_EQ(m.box.bottom(), 319) << c.name << ": clipped at the map's last row";
        continue;
      }
      // The marker is symmetric: its centroid is its centre.
      const double wantX = (c.point.lon + 180) / 360 * 640, wantY = (90 - c.point.lat) / 180 * 320;
      EXPECT_NEAR(m.sumX / static_cast<double>(m.count), wantX, 0.5) << c.name;
      EXPECT_NEAR(m.sumY / static_cast<double>(m.count), wantY, 0.5) << c.name;
      // The outer rings show on either background.
      EXPECT_GT(background == kWhiteRgb ? m.black : m.white, 10) << c.name;
    }
  }
}

// The Moon's marker in its phase: the lit share of the disc follows the illumination, on the
// right while the Moon waxes and on the left while it wanes.
TEST(Markers, MoonShowsItsPhase) {
  struct Case {
    const char* name;
    double illumination, elongation;
    int side;  // +1 lit on the right, -1 on the left, 0 either
  } cases[] = {
      {"new moon", 0.0, 0.0, 0},        {"waxing crescent", 0.2, 53.0, +1},
      {"first quarter", 0.5, 90.0, +1}, {"waxing gibbous", 0.8, 127.0, +1},
      {"full moon", 1.0, 180.0, 0},     {"waning gibbous", 0.8, 233.0, -1},
      {"last quarter", 0.5, 270.0, -1}, {"waning crescent", 0.2, 307.0, -1},
  };
  constexpr int w = 1280, h = 640;  // radius 10 px
  const double r = clockface::markerRadius(h);
  const double cx = 640.0, cy = 320.0;  // the point (0, 0)
  for (const Case& c : cases) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    sky::MoonPhase phase;
    phase.illumination = c.illumination;
    phase.elongation = c.elongation;
    clockface::drawMoonMarker(img, img.rect(), {0, 0}, phase);
    long disc = 0, lit = 0;
    double litX = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
        if (std::hypot(dx, dy) > r) continue;
        ++disc;
        if (img.pixel(x, y) == kWhiteRgb) {
          ++lit;
          litX += dx;
        }
      }
    }
    const double share = static_cast<double>(lit) / static_cast<double>(disc);
    EXPECT_NEAR(share, c.illumination, 0.06) << c.name;
    if (c.side != 0) {
      EXPECT_GT(c.side * litX / static_cast<double>(lit), r / 10) << c.name << ": lit on the wrong side";
    }
  }
}

// At a device scale (a window's fine picture), a marker covers as much of the map as at scale 1,
// on small maps too, where the radius is held at its least: its box scales with the picture.
TEST(Markers, KeepTheirSizeOnTheMapAtADeviceScale) {
  struct Case {
    const char* name;
    int width, height;  // of the map at scale 1
    double scale;
  } cases[] = {
      {"classic map, twice", 640, 320, 2.0},
      {"small map (least radius), twice", 320, 160, 2.0},
      {"classic map, three times", 640, 320, 3.0},
  };
  sky::MoonPhase half;
  half.illumination = 0.5;
  half.elongation = 90.0;
  const sky::Geo point = {10.0, 20.0};
  for (const Case& c : cases) {
    for (const bool moon : {false, true}) {
      const auto boxAt = [&](double scale) {
        const int w = static_cast<int>(c.width * scale), h = static_cast<int>(c.height * scale);
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(qRgb(128, 128, 128));
        if (moon)
          clockface::drawMoonMarker(img, img.rect(), point, half, scale);
        else
          clockface::drawSunMarker(img, img.rect(), point, scale);
        return marked(img, qRgb(128, 128, 128)).box;
      };
      const QRect one = boxAt(1.0), scaled = boxAt(c.scale);
      const char* which = moon ? "moon" : "sun";
      ASSERT_FALSE(one.isEmpty()) << c.name << ", " << which;
      EXPECT_NEAR(scaled.width(), one.width() * c.scale, c.scale) << c.name << ", " << which;
      EXPECT_NEAR(scaled.height(), one.height() * c.scale, c.scale) << c.name << ", " << which;
      EXPECT_NEAR(scaled.center().x(), one.center().x() * c.scale, c.scale) << c.name << ", " << which;
    }
  }
}

// drawSky puts the twilight picture over the map area, inverted when the copy is NotSrcCopy
// (two-colour display), and draws nothing when no layer is on.
TEST(DrawSky, TwilightPictureCopiedWithTheDisplaysOperation) {
  constexpr int w = 640, h = 345;
  const QRect area(0, 0, 640, 320);
  clockface::TwilightPicture p;
  ASSERT_TRUE(p.resize(area.width(), area.height(), clockface::Look::TwoColour));
  p.update(sky::subSolarPoint(kSolstice));
  QImage want = p.raster()->image();
  want.invertPixels();

  QImage img(w, h, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  platform::Surface dc(&img);
  ASSERT_TRUE(clockface::drawSky(dc, area, kSolstice, {}, clockface::Look::TwoColour,
                                 platform::RasterOp::NotSrcCopy));
  EXPECT_EQ(marked(img, qRgb(1, 2, 3)).count, 0) << "no layer on, nothing drawn";

  ASSERT_TRUE(clockface::drawSky(dc, area, kSolstice, {true, false, false}, clockface::Look::TwoColour,
                                 platform::RasterOp::NotSrcCopy));
  EXPECT_TRUE(img.copy(area) == want.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(marked(img.copy(0, 320, w, 25), qRgb(1, 2, 3)).count, 0) << "the band rows stay as they were";
}

}  // namespace
