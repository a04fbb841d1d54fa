// The window at two device pixels to a client pixel (QT_SCALE_FACTOR=2, offscreen): with Crisp
// Map on, the map area shows the crisp map at device pixels, after a resize and on the map
// update too, with the markers and places over it; crisp off, the window shows its client
// surface doubled, as it always has, and no fine picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "clockface/clockface.h"
#include "clockface/crispmap.h"
#include "clockface/placeslayer.h"
#include "clockface/skylayer.h"
#include "shell/umbrixwindow.h"
#include "shell_fixture.h"

// Reads and sets the window's private fields.
struct TUmbrixWindowProbe {
  static platform::RasterOp& ropCode(TUmbrixWindow& w) { return w.ropCode; }
};

#include "layer_window.h"
#include "shell_app.h"

namespace {

// Read when the application is made, before the first test.
const bool kScaled = setenv("QT_SCALE_FACTOR", "2", 1) == 0;

using namespace layertest;
using shelltest::clearProfile;

class HiDpiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    clearProfile();
    shelltesthooks::readClock = &readFakeClock;
    fakeNow = 1782043200;  // 2026-06-21 12:00 UTC
  }
  void TearDown() override { QApplication::processEvents(); }
};

// What the window's widget shows of its client area, at device pixels (the frame cut off).
QImage onScreen(TUmbrixWindow& w) {
  QWidget* widget = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "UmbrixWin" && !top->isHidden()) widget = top;
  if (widget == nullptr) {
    ADD_FAILURE() << "no window shown";
    return {};
  }
  const QImage all = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int border = (widget->width() - w.GetClientRect().width()) / 2;
  const qreal dpr = all.devicePixelRatio();
  QImage client = all.copy(QRect(QPoint(border, border) * dpr,
                                 QSize(w.GetClientRect().width(), w.GetClientRect().height()) * dpr));
  client.setDevicePixelRatio(1.0);
  return client;
}

QRect mapAreaOf(TUmbrixWindow& w) {
  const platform::Rect c = w.GetClientRect();
  return clockface::mapArea(c.width(), c.height(), true, clockface::unscaledBandHeight());
}

void resize(TUmbrixWindow& w, int clientWidth, int clientHeight) {
  const platform::Rect r = w.GetWindowRect(), c = w.GetClientRect();
  platform::DeferBatch* batch = platform::BeginDeferWindowPos(1);
  ASSERT_NE(batch, nullptr);
  batch = platform::DeferWindowPos(batch, &w, r.left, r.top, r.width() - c.width() + clientWidth,
                                   r.height() - c.height() + clientHeight, platform::SWP_SHOWWINDOW);
  ASSERT_NE(batch, nullptr);
  platform::EndDeferWindowPos(batch);
  QApplication::processEvents();
}

void showWindow(TUmbrixWindow& w) {
  w.Show(platform::SW_SHOW);
  QApplication::processEvents();
}

TEST_F(HiDpiWindow, CrispMapShownAtDevicePixelsAfterAResizeAndOnTheMapUpdate) {
  struct Case {
    const char* name;
    bool twoColour;
    bool twilight;
  };
  for (const Case& c : {Case{"colour", false, false}, Case{"two-colour", true, false},
                        Case{"colour, twilight", false, true}, Case{"two-colour, twilight", true, true}}) {
    fakeNow = 1782043200;
    Extras e;
    e.crisp = true;
    e.twilight = c.twilight;
    Window w(e, c.twoColour);
    ASSERT_EQ(w.DevicePixelRatio(), 2.0) << "QT_SCALE_FACTOR=2 not in force";
    const clockface::CrispOptions options{
        .twilight = c.twilight, .look = c.twoColour ? clockface::Look::TwoColour : clockface::Look::Colour};
    const auto offCrisp = [&](const char* when) {
      const QRect area = mapAreaOf(w);
      QImage want = clockface::crispMap(fakeNow, area.width(), area.height(), 2.0, options);
      ASSERT_FALSE(want.isNull());
      if (c.twoColour) want.invertPixels();
      want.setDevicePixelRatio(1.0);
      const QImage shown = onScreen(w);
      const QImage map = shown.copy(QRect(area.topLeft() * 2, area.size() * 2));
      EXPECT_EQ(differing(map, want), 0) << c.name << ": " << when;
      ASSERT_NE(w.FinePicture(), nullptr) << c.name << ": " << when;
      EXPECT_EQ(w.FinePicture()->devicePixelRatio(), 2.0) << c.name << ": " << when;
    };
    w.tick();
    showWindow(w);
    offCrisp("first picture");

    resize(w, 900, 450 + clockface::unscaledBandHeight());
    ASSERT_EQ(w.GetClientRect().width(), 900) << c.name;
    offCrisp("after a resize");

    fakeNow += 3 * 3600;
    w.images = 0;
    w.tickToMapUpdate();
    EXPECT_GT(w.images, 0) << c.name << ": the map update redraws the map";
    offCrisp("on the map update");

    // The band toggled: the map takes the whole client area, at device pixels still.
    w.command(CM_SHOWTIME);
    const platform::Rect client = w.GetClientRect();
    const QImage whole = onScreen(w);
    QImage want = clockface::crispMap(fakeNow, client.width(), client.height(), 2.0, options);
    if (c.twoColour) want.invertPixels();
    want.setDevicePixelRatio(1.0);
    EXPECT_EQ(differing(whole, want), 0) << c.name << ": band hidden";
    if (!c.twilight) keepShot(c.twoColour ? "window-hidpi-two-colour" : "window-hidpi-colour", whole);
  }
}

// Without Crisp Map nothing changes at a device pixel ratio above 1: no fine picture, and the
// screen shows the client surface doubled pixel for pixel, twilight and markers included.
TEST_F(HiDpiWindow, ClassicWindowShowsItsClientSurfaceDoubled) {
  for (const bool skyLayers : {false, true}) {
    Extras e;
    e.twilight = e.sun = e.moon = skyLayers;
    Window w(e, false);
    w.tick();
    showWindow(w);
    const QImage shown = onScreen(w);
    const QImage surface = w.shown();
    EXPECT_EQ(w.FinePicture(), nullptr) << "sky layers " << skyLayers;
    EXPECT_EQ(
        differing(shown, surface.scaled(surface.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)),
        0)
        << "sky layers " << skyLayers;
  }
}

// The frame's dark outline is the outermost client pixel on every side, so at two device pixels
// to one it is the outermost two device pixels: not one on the left and top, and on the right
// and bottom one pixel in from the edge with the frame's grey outside it.
TEST_F(HiDpiWindow, FrameOutlineIsTheOutermostPixelOnEverySide) {
  Window w({}, false);
  showWindow(w);
  QWidget* widget = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowTitle() == "UmbrixWin" && !top->isHidden()) widget = top;
  ASSERT_NE(widget, nullptr);
  const QImage all = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(all.devicePixelRatio(), 2.0);
  const int wd = all.width(), ht = all.height();
  constexpr QRgb dark = 0xFF404040;
  std::string wrong;
  const auto expectDark = [&](const char* side, int x, int y) {
    if (all.pixel(x, y) != dark)
      wrong += std::string(side) + " (" + std::to_string(x) + ", " + std::to_string(y) + ") ";
  };
  for (int i : {0, 1}) {
    expectDark("left", i, ht / 2);
    expectDark("right", wd - 1 - i, ht / 2);
    expectDark("top", wd / 2, i);
    expectDark("bottom", wd / 2, ht - 1 - i);
  }
  EXPECT_EQ(wrong, "") << "device pixels of the outline that are not dark, in a " << wd << " x " << ht
                       << " window";
}

// Switched off, the fine picture goes and the classic map shows through again.
TEST_F(HiDpiWindow, CrispSwitchedOffClearsTheFinePicture) {
  Window w({}, false);
  w.tick();
  showWindow(w);
  const QImage classic = onScreen(w);
  w.command(commandOf("Crisp"));
  ASSERT_NE(w.FinePicture(), nullptr);
  EXPECT_GT(differing(onScreen(w), classic), 0);
  w.command(commandOf("Crisp"));
  EXPECT_EQ(w.FinePicture(), nullptr);
  EXPECT_EQ(differing(onScreen(w), classic), 0);
}

// The Sun's marker and home over the fine map: where they are at client pixels, as large as at
// one device pixel to a client pixel, and nothing else of the map touched.
TEST_F(HiDpiWindow, MarkersAndPlacesDrawOverTheFineMap) {
  Extras e;
  e.crisp = e.sun = true;
  e.home = "-33.87,151.21";  // Sydney: on the night side at 12:00 UTC, far from the Sun's marker
  Window w(e, false);
  w.tick();
  showWindow(w);
  const QRect area = mapAreaOf(w);
  QImage want = clockface::crispMap(fakeNow, area.width(), area.height(), 2.0);
  want.setDevicePixelRatio(1.0);
  const QImage map = onScreen(w).copy(QRect(area.topLeft() * 2, area.size() * 2));

  const QRect sunBox = clockface::markerBounds(area, sky::subSolarPoint(static_cast<double>(fakeNow)));
  const QRect sunDevice(sunBox.topLeft() * 2, sunBox.size() * 2);
  const QPointF home = clockface::mapPoint(area, {-33.87, 151.21}) * 2;
  QRect nearSun;
  int nearHome = 0, elsewhere = 0;
  for (int y = 0; y < map.height(); ++y)
    for (int x = 0; x < map.width(); ++x) {
      if (map.pixel(x, y) == want.pixel(x, y)) continue;
      if (sunDevice.contains(x, y))
        nearSun |= QRect(x, y, 1, 1);
      else if (std::abs(x - home.x()) < 30 && std::abs(y - home.y()) < 30)
        ++nearHome;
      else if (std::abs(y - home.y()) > 60)  // not the home label's rows either
        ++elsewhere;
    }
  // Centred on the Sun's point, the black ring at radius 5 to 6 client pixels: 22 device
  // pixels across at least.
  EXPECT_LE(std::abs(nearSun.center().x() - sunDevice.center().x()), 2);
  EXPECT_LE(std::abs(nearSun.center().y() - sunDevice.center().y()), 2);
  EXPECT_GE(nearSun.width(), 22) << "the Sun's marker at device scale";
  EXPECT_GE(nearSun.height(), 22);
  EXPECT_GT(nearHome, 20) << "the home marker";
  EXPECT_EQ(elsewhere, 0) << "pixels changed away from the markers";
}

}  // namespace
