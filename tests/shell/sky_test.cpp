// The sky's layers in the window, offscreen: twilight kept and brought up to date on the map
// update, the Sun's and the Moon's markers over it, switched from the extras menu; with them
// off the map is the classic one, pixel for pixel.
#include "sky/sky.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>

#include "clockface/clockface.h"
#include "clockface/skylayer.h"
#include "resources/resources.h"
#include "shell/umbrixwindow.h"
#include "shell_app.h"
#include "shell_fixture.h"

// Reads and sets the window's private fields.
struct TUmbrixWindowProbe {
  static platform::RasterOp& ropCode(TUmbrixWindow& w) { return w.ropCode; }
  static long twilightPixels(const TUmbrixWindow& w) { return w.twilightPixels_; }
};

#include "layer_window.h"

namespace {

using namespace layertest;
using Probe = TUmbrixWindowProbe;
using shelltest::clearProfile;

class SkyWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearProfile();
    shelltesthooks::readClock = &readFakeClock;
  }
  void TearDown() override { QApplication::processEvents(); }
};

Extras sky(bool twilight, bool sun, bool moon) {
  Extras e;
  e.twilight = twilight;
  e.sun = sun;
  e.moon = moon;
  return e;
}

// Ten minutes on (the Sun's meridian moves 2.5 degrees), the map update redraws only the pixels
// whose class changed and the markers' boxes, and the window then shows what a window opened
// at the new instant shows.
TEST_F(SkyWindow, MapUpdateRedrawsOnlyWhatChangedAndShowsAFreshPicture) {
  const struct {
    const char* name;
    bool twoColour;
    Extras extras;
  } cases[] = {
      {"colour, twilight", false, sky(true, false, false)},
      {"colour, twilight, Sun and Moon", false, sky(true, true, true)},
      {"two-colour, twilight, Sun and Moon", true, sky(true, true, true)},
  };
  const std::int64_t t0 = 1782043200;  // 2026-06-21 12:00 UTC
  for (const auto& c : cases) {
    fakeNow = t0;
    Window w(c.extras, c.twoColour);
    w.tick();
    const QImage first = w.shown();
    const long whole = Probe::twilightPixels(w);
    const QRect area =
        clockface::mapArea(first.width(), first.height(), true, clockface::unscaledBandHeight());
    EXPECT_EQ(whole, static_cast<long>(area.width()) * area.height())
        << c.name << ": first picture drawn whole";

    fakeNow = t0 + 600;
    w.images = 0;
    w.tickToMapUpdate();
    EXPECT_EQ(w.images, 0) << c.name << ": the map is not drawn whole";
    const long changed = Probe::twilightPixels(w);
    EXPECT_GT(changed, 0) << c.name;
    EXPECT_LT(changed, whole / 20) << c.name << ": a few columns along the terminators";

    Window fresh(c.extras, c.twoColour);
    fresh.tick();
    const QImage want = fresh.shown().copy(area), got = w.shown().copy(area);
    EXPECT_EQ(differing(got, want), 0) << c.name << ": differing pixels against a fresh window";
    EXPECT_GT(differing(first.copy(area), got), 0) << c.name << ": the picture moved";
  }
}

// The Moon's marker alone: the classic map with the Moon drawn at its sublunar point in the phase
// of the instant, and nothing else changed.
TEST_F(SkyWindow, TheMoonIsDrawnWhereItStandsInItsPhase) {
  const std::int64_t t0 = 1782043200;  // 2026-06-21 12:00 UTC, the Moon near first quarter
  fakeNow = t0;
  Window plain(Extras{}, false);
  plain.tick();
  QImage want = plain.shown();
  const QRect area = clockface::mapArea(want.width(), want.height(), true, clockface::unscaledBandHeight());
  clockface::drawMoonMarker(want, area, sky::subLunarPoint(double(t0)), sky::moonPhase(double(t0)));
  Window moon(sky(false, false, true), false);
  moon.tick();
  EXPECT_EQ(differing(moon.shown(), want), 0);
  EXPECT_GT(differing(plain.shown(), want), 0) << "the marker is drawn";
}

// The places are drawn over the twilight: a map update with places shown leaves them whole,
// where the twilight changed (the long path crosses both terminators) and in the markers' boxes.
TEST_F(SkyWindow, MapUpdateKeepsThePlacesOverTheTwilight) {
  Extras e = sky(true, true, true);
  e.home = "0,-100";
  e.dx = "0,100";
  e.greatCircle = true;
  const std::int64_t t0 = 1782043200;  // 2026-06-21 12:00 UTC
  for (const bool twoColour : {false, true}) {
    fakeNow = t0;
    Window w(e, twoColour);
    w.tick();
    fakeNow = t0 + 600;
    w.tickToMapUpdate();
    Window fresh(e, twoColour);
    fresh.tick();
    const QImage got = w.shown();
    const QRect area = clockface::mapArea(got.width(), got.height(), true, clockface::unscaledBandHeight());
    EXPECT_EQ(differing(got.copy(area), fresh.shown().copy(area)), 0)
        << (twoColour ? "two-colour" : "colour") << ": differing pixels against a fresh window";
  }
}

// Each sky layer switched on from the menu shows at once; all of them off again, the map is
// the classic one exactly; twilight switched on later shows its own instant. The two-colour
// twilight is stipples: black and white only.
TEST_F(SkyWindow, SwitchedFromTheMenuAndOffAgainTheClassicMapComesBack) {
  for (const bool twoColour : {false, true}) {
    fakeNow = 1797800000;
    Window w({}, twoColour);
    w.tick();
    const QImage classic = w.shown();
    const QRect area =
        clockface::mapArea(classic.width(), classic.height(), true, clockface::unscaledBandHeight());
    const char* look = twoColour ? "two-colour" : "colour";

    w.command(commandOf("Twilight"));
    const QImage twilight = w.shown();
    EXPECT_GT(differing(classic.copy(area), twilight.copy(area)), 1000) << look << ": twilight shows at once";
    int grey = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        grey += twilight.pixel(x, y) != 0xFFFFFFFF && twilight.pixel(x, y) != 0xFF000000 ? 1 : 0;
    if (twoColour)
      EXPECT_EQ(grey, 0) << look << ": stipples, no grey";
    else
      EXPECT_GT(grey, 1000) << look << ": grey twilight tones";

    w.command(commandOf("Sun"));
    const QImage sun = w.shown();
    const QRect marker = clockface::markerBounds(area, sky::subSolarPoint(static_cast<double>(fakeNow)));
    const int sunPixels = differing(twilight, sun);
    EXPECT_GT(sunPixels, 20) << look << ": the Sun's marker shows";
    EXPECT_EQ(sunPixels, differing(twilight.copy(marker), sun.copy(marker))) << look << ": only in its box";
    w.command(commandOf("Moon"));
    keepShot(twoColour ? "window-sky-two-colour" : "window-sky-colour", w.shown());
    w.command(commandOf("Moon"));

    w.command(commandOf("Twilight"));
    w.command(commandOf("Sun"));
    EXPECT_EQ(differing(w.shown(), classic), 0) << look << ": all off: the classic map";

    // Three hours on with twilight off, switched on again: the picture of the new instant.
    fakeNow += 3 * 3600;
    w.tickToMapUpdate();
    w.command(commandOf("Twilight"));
    Window fresh(sky(true, false, false), twoColour);
    fresh.tick();
    EXPECT_EQ(differing(w.shown().copy(area), fresh.shown().copy(area)), 0)
        << look << ": on again, up to date";
  }
}

// Minimised, the window draws nothing, neither the band each second nor the map on its update,
// though the clock goes on; restored, it shows what a window opened at that instant shows.
TEST_F(SkyWindow, MinimisedDrawsNothingAndRestoredShowsTheClocksInstant) {
  Extras places = sky(true, true, true);
  places.home = "52.5,13.4";
  places.cityClocks = true;
  const struct {
    const char* name;
    Extras extras;
  } cases[] = {
      {"classic", {}},
      {"twilight, Sun and Moon", sky(true, true, true)},
      {"twilight, home and city clocks", places},
  };
  const std::int64_t t0 = 1782043200;  // 2026-06-21 12:00 UTC
  for (const auto& c : cases) {
    fakeNow = t0;
    Window w(c.extras, false);
    w.Show(platform::SW_SHOWNORMAL);
    QApplication::processEvents();
    w.tick();
    QWidget* widget = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->windowTitle() == "UmbrixWin") widget = top;
    ASSERT_NE(widget, nullptr) << c.name;
    widget->showMinimized();
    QApplication::processEvents();
    const QImage before = w.shown();

    w.images = 0;
    for (int i = 0; i < 3; ++i) {  // half an hour on, a map update and a new minute each time
      fakeNow += 601;
      w.tickToMapUpdate();
    }
    QApplication::processEvents();
    EXPECT_EQ(w.images, 0) << c.name << ": the map drawn while minimised";
    EXPECT_EQ(differing(w.shown(), before), 0) << c.name << ": drawn into while minimised";

    widget->showNormal();
    QApplication::processEvents();
    Window fresh(c.extras, false);
    fresh.tick();
    EXPECT_EQ(differing(w.shown(), fresh.shown()), 0)
        << c.name << ": differing pixels against a fresh window";
  }
}

}  // namespace
