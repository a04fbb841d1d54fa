// The hicolor icons made at build time are MAIN_ICON itself, each pixel repeated.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "resources/resources.h"

namespace {

TEST(Icons, EachSizeIsMainIconScaledByWholePixels) {
  const QImage icon = QImage(resources::kMainIcon.xpm).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (const int size : {32, 64, 128}) {
    const QString file = QStringLiteral(UMBRIX_ICON_DIR "/%1x%1/umbrixwin.png").arg(size);
    const QImage png = QImage(file, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(size, size)) << "case " << size << ": " << file.toStdString();
    const int k = size / 32;
    int worst = 0;  // pixels that differ from the picture's
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const QRgb want = icon.pixel(x / k, y / k), got = png.pixel(x, y);
        // Fully transparent pixels may carry any colour.
        if (qAlpha(want) == 0 ? qAlpha(got) != 0 : want != got) ++worst;
      }
    EXPECT_EQ(worst, 0) << "case " << size << ": want every pixel from MAIN_ICON";
  }
}

}  // namespace
