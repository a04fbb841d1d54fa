// The About template and MAIN_ICON as the dialog will read them, and the window's icon.
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

using Kind = platform::DialogControl::Kind;

TEST(AboutTemplate, OnlyTheDefaultOkayButtonIsATabStop) {
  int tabStops = 0;
  for (const auto& c : resources::kAbout.controls) {
    if (c.tabStop) {
      ++tabStops;
      EXPECT_EQ(c.kind, Kind::DefPushButton);
      EXPECT_EQ(c.id, 1) << "the button must send the standard OK command";
    }
  }
  EXPECT_EQ(tabStops, 1);
}

TEST(AboutTemplate, IconControlNamesTheRegisteredIcon) {
  int icons = 0;
  for (const auto& c : resources::kAbout.controls) {
    if (c.kind == Kind::Icon) {
      ++icons;
      EXPECT_STREQ(c.text, resources::kMainIcon.name);
    }
  }
  EXPECT_EQ(icons, 1);
}

// Every text must fit its box at 8 pt in the sans-serif font Helv maps to, measured in dialog
// units the way the dialog converts them (x: average character width, rounded up, / 4; y:
// height / 8). The one control allowed past the dialog's right edge is measured against the visible part.
TEST(AboutTemplate, TextsFitTheirBoxesAtEightPoints) {
  int argc = 1;
  char name[] = "resources_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(resources::kAbout.fontPoints);
  const QFontMetrics fm(font);
  const double duX = std::ceil(QFontMetricsF(font).averageCharWidth()) / 4.0;
  const double duY = fm.height() / 8.0;
  for (const auto& c : resources::kAbout.controls) {
    if (c.kind == Kind::Icon || c.kind == Kind::BlackFrame) continue;
    const int visibleCx = std::min(c.cx, resources::kAbout.cx - c.x);
    const double boxW = visibleCx * duX;
    const double boxH = c.cy * duY;
    const int textW = fm.horizontalAdvance(QString::fromUtf8(c.text));
    EXPECT_LE(textW, boxW) << "case \"" << c.text << "\": want width <= " << boxW << " px, got " << textW;
    // Controls 9 dialog units high hold one line: ascent and descent must not be cut by more
    // than a pixel of the line's leading.
    EXPECT_GE(boxH + 1.0, fm.ascent() + fm.descent()) << "case \"" << c.text << "\"";
  }
}

TEST(MainIcon, IsA32By32PictureOfAtMost16Colours) {
  const QImage icon(resources::kMainIcon.xpm);
  ASSERT_FALSE(icon.isNull()) << "the XPM rows do not parse";
  EXPECT_EQ(icon.size(), QSize(32, 32));
  QSet<QRgb> colours;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
  EXPECT_LE(colours.size(), 16);
  EXPECT_GE(colours.size(), 3) << "a picture, not a blank";
  // Transparent corners, opaque centre: the globe sits on the dialog's background.
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
}

// The window's icon is the committed hicolor PNG at every size up to 128 px (the largest that
// X11 takes), pixel for pixel, and the desktop file name the application gives (its Wayland
// app id) is the desktop entry whose Icon= is that icon.
TEST(WindowIcon, IsEveryHicolorPngAndTheDesktopEntryNamesIt) {
  int argc = 1;
  char name[] = "resources_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  registerResources();
  const QIcon icon = QGuiApplication::windowIcon();
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_EQ(sizes.size(), 7);
  for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << "case " << size;
    const QImage got = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage want =
        QImage(QStringLiteral(UMBRIX_SOURCE_DIR "/data/icons/hicolor/%1x%1/apps/umbrixwin.png").arg(size))
            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(want.isNull()) << "case " << size;
    EXPECT_EQ(got, want) << "case " << size << ": want the committed PNG itself";
  }
  const QString desktopName = QGuiApplication::desktopFileName();
  EXPECT_EQ(desktopName.toStdString(), "umbrixwin");
  QFile entry(QStringLiteral(UMBRIX_SOURCE_DIR "/data/%1.desktop").arg(desktopName));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
  EXPECT_TRUE(QString::fromUtf8(entry.readAll()).split(u'\n').contains(QStringLiteral("Icon=umbrixwin")));
}

}  // namespace
