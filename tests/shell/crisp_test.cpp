// The crisp map in the window, offscreen: drawn at the client area's own size, again at a new
// size after a resize and on the map update; switched off from the extras menu, the classic
// map exactly.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "clockface/clockface.h"
#include "clockface/crispmap.h"
#include "resources/resources.h"
#include "shell/umbrixwindow.h"
#include "shell_fixture.h"

// Reads and sets the window's private fields.
struct TUmbrixWindowProbe {
  static platform::RasterOp& ropCode(TUmbrixWindow& w) { return w.ropCode; }
};

#include "layer_window.h"
#include "shell_app.h"

namespace {

using namespace layertest;
using Probe = TUmbrixWindowProbe;
using shelltest::clearProfile;

class CrispWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    clearProfile();
    shelltesthooks::readClock = &readFakeClock;
  }
  void TearDown() override { QApplication::processEvents(); }
};

Extras crisp() {
  Extras e;
  e.crisp = true;
  return e;
}

// The map area of a window's picture against the crisp map of the same size and instant.
int offCrisp(const QImage& shown, bool twoColour) {
  const QRect area = clockface::mapArea(shown.width(), shown.height(), true, clockface::unscaledBandHeight());
  QImage want = clockface::crispMap(fakeNow, area.width(), area.height());
  if (twoColour) want.invertPixels();
  return differing(shown.copy(area), want);
}

TEST_F(CrispWindow, DrawnAtTheWindowsSizeAfterAResizeAndOnTheMapUpdate) {
  for (const bool twoColour : {false, true}) {
    const char* look = twoColour ? "two-colour" : "colour";
    fakeNow = 1782043200;  // 2026-06-21 12:00 UTC
    Window w(crisp(), twoColour);
    w.tick();
    EXPECT_EQ(offCrisp(w.shown(), twoColour), 0) << look << ": first picture";

    const int band = clockface::unscaledBandHeight();
    platform::DeferBatch* batch = platform::BeginDeferWindowPos(1);
    ASSERT_NE(batch, nullptr);
    const platform::Rect r = w.GetWindowRect();
    batch = platform::DeferWindowPos(batch, &w, r.left, r.top, 1000, 500 + band, platform::SWP_SHOWWINDOW);
    ASSERT_NE(batch, nullptr);
    platform::EndDeferWindowPos(batch);
    QApplication::processEvents();
    const QImage resized = w.shown();
    EXPECT_GT(resized.width(), 900) << look;
    EXPECT_EQ(offCrisp(resized, twoColour), 0) << look << ": redrawn at the new size";

    fakeNow += 3 * 3600;
    w.images = 0;
    w.tickToMapUpdate();
    EXPECT_GT(w.images, 0) << look << ": the map update redraws the crisp map";
    const QImage later = w.shown();
    EXPECT_EQ(offCrisp(later, twoColour), 0) << look << ": the new instant";
    keepShot(twoColour ? "window-crisp-two-colour" : "window-crisp-colour", later);
  }
}

// Switched on from the extras menu the map is crisp at once; off again, the classic picture.
TEST_F(CrispWindow, SwitchedFromTheMenuAndOffAgainTheClassicMapComesBack) {
  fakeNow = 1797800000;
  Window w({}, false);
  w.tick();
  const QImage classic = w.shown();
  w.command(commandOf("Crisp"));
  const QImage sharp = w.shown();
  EXPECT_EQ(offCrisp(sharp, false), 0);
  EXPECT_GT(differing(classic, sharp), 0);
  w.command(commandOf("Crisp"));
  EXPECT_EQ(differing(w.shown(), classic), 0);
}

}  // namespace
