// The committed hicolor icons: one PNG per size a desktop asks for, each drawn at its size, and
// a scalable SVG that draws the same picture.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifdef UMBRIX_HAVE_SVG
#include <QSvgRenderer>
#endif

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

QImage iconAt(int size) {
  const QString file = QStringLiteral(UMBRIX_ICON_DIR "/%1x%1/apps/umbrixwin.png").arg(size);
  return QImage(file, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// Mean difference of the four channels, 0 to 255, over all pixels (premultiplied, so that
// the colour of a transparent pixel does not count).
double meanDifference(const QImage& a, const QImage& b) {
  const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  double sum = 0;
  for (int y = 0; y < pa.height(); ++y)
    for (int x = 0; x < pa.width(); ++x) {
      const QRgb p = pa.pixel(x, y), q = pb.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  return sum / (4.0 * pa.width() * pa.height());
}

// Mean luminance of the opaque pixels in the columns [x0, x1).
double meanLuminance(const QImage& img, int x0, int x1) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1; ++x)
      if (qAlpha(img.pixel(x, y)) == 255) {
        sum += qGray(img.pixel(x, y));
        ++n;
      }
  return n > 0 ? sum / n : 0;
}

// Each size: its own size, a round picture on a transparent square, day on the left and night
// on the right.
TEST(Icons, EverySizeIsAGlobeWithDayLeftAndNightRight) {
  for (const int size : kSizes) {
    const QImage icon = iconAt(size);
    ASSERT_EQ(icon.size(), QSize(size, size)) << "case " << size;
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "case " << size << ": corner";
    EXPECT_EQ(qAlpha(icon.pixel(size - 1, size - 1)), 0) << "case " << size << ": corner";
    EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255) << "case " << size << ": centre";
    const double day = meanLuminance(icon, size / 8, size * 3 / 8);
    const double night = meanLuminance(icon, size * 5 / 8, size * 7 / 8);
    EXPECT_GT(day, night + 30) << "case " << size << ": want the left side brighter";
  }
}

// Drawn at each size, not scaled up from a smaller one: the smaller icon stretched to the
// larger size by repeating pixels differs from the larger one's own drawing.
TEST(Icons, NoSizeIsASmallerOneScaledUp) {
  double least = 255;
  for (const int size : kSizes) {
    for (const int smaller : kSizes) {
      if (smaller >= size) continue;
      const QImage up = iconAt(smaller).scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      const double diff = meanDifference(up, iconAt(size));
      least = std::min(least, diff);
      // Repeated pixels of the same picture would give 0; 128 to 256 differs least, by about 1.
      EXPECT_GT(diff, 0.25) << "case " << size << " from " << smaller;
    }
  }
  std::printf("least mean channel difference from a smaller size scaled up: %.3f of 255\n", least);
}

#ifdef UMBRIX_HAVE_SVG
// The SVG draws what the 256 px PNG shows.
TEST(Icons, ScalableSvgDrawsThe256PixelPicture) {
  int argc = 1;
  char name[] = "icons_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QStringLiteral(UMBRIX_ICON_DIR "/scalable/apps/umbrixwin.svg"));
  ASSERT_TRUE(svg.isValid());
  EXPECT_EQ(svg.defaultSize(), QSize(256, 256));
  QImage drawn(256, 256, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  QPainter p(&drawn);
  svg.render(&p);
  p.end();
  const double diff = meanDifference(drawn, iconAt(256));
  std::printf("mean channel difference SVG vs 256 px PNG: %.3f of 255\n", diff);
  EXPECT_LT(diff, 1.0);
}
#endif

}  // namespace
