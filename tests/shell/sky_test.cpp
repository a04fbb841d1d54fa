// The sky's layers in the window, offscreen: twilight kept and brought up to date on the map
// update, the Sun's and the Moon's markers over it, switched from the extras menu; with them
// off the map is the classic one, pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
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

namespace {

using Probe = TUmbrixWindowProbe;
using shelltest::clearProfile;

std::int64_t fakeNow = 0;
void readFakeClock(clockstate* s) {
  s->now = fakeNow;
}

// The clock window, counting whole-map drawings.
class Window : public TUmbrixWindow {
 public:
  explicit Window(const Extras& extras, bool twoColour) : TUmbrixWindow("UmbrixWin", extras) {
    if (twoColour) Probe::ropCode(*this) = platform::RasterOp::NotSrcCopy;
    EXPECT_TRUE(Create());
  }
  void DrawImage(platform::Surface& dc) override {
    ++images;
    TUmbrixWindow::DrawImage(dc);
  }
  void tick() {
    platform::Message m{platform::WM_TIMER, 1, 0};
    Dispatch(m);
  }
  // Ticks up to and including the next map update (every hundredth tick).
  void tickToMapUpdate() {
    do tick();
    while (tickCount() % 100 != 1);
  }
  void command(std::uint16_t id) {
    platform::Message m{platform::WM_COMMAND, id, 0};
    Dispatch(m);
  }
  // What the client area shows.
  QImage shown() {
    auto dc = GetDC();
    QImage image = dc->target()->copy();
    ReleaseDC(std::move(dc));
    return image;
  }
  int images = 0;
};

std::uint16_t commandOf(const char* key) {
  for (const ExtraSwitch& s : extraSwitches())
    if (std::string(s.key) == key) return s.command;
  ADD_FAILURE() << "no switch " << key;
  return 0;
}

int differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Keeps image as NAME.png in the folder UMBRIX_SHELL_SHOTS names, when it is set: the
// window's two-colour look, which no virtual X server of 1 bit can show end to end.
void keepShot(const char* name, const QImage& image) {
  const QString dir = qEnvironmentVariable("UMBRIX_SHELL_SHOTS");
  if (dir.isEmpty()) return;
  EXPECT_TRUE(image.save(dir + "/" + name + ".png")) << name;
}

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

}  // namespace
