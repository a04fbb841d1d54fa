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

namespace {

using Probe = TUmbrixWindowProbe;
using shelltest::clearProfile;

class TestApp : public platform::TApplication {
 public:
  TestApp() : platform::TApplication("UmbrixWin", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qapp_ = std::make_unique<QApplication>(argc_, argv_);
    app_ = std::make_unique<TestApp>();
    registerResources();
  }
  void TearDown() override {
    app_.reset();
    qapp_.reset();
  }

 private:
  int argc_ = 1;
  char name_[11] = "crisp_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<TestApp> app_;
};
const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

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
