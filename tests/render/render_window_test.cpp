// A snapshot equals, pixel for pixel, the clock window's client area after its first tick at
// the same instant and size (offscreen window, fake clock, temporary profile).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/framework.h"
#include "render/snapshot.h"
#include "resources/resources.h"
#include "shell/umbrixwindow.h"
#include "tests/framework/profile_access.h"

namespace {

// Instant that each read through readFakeClock returns, in seconds since 1970; the test moves it
// from case to case.
std::int64_t fakeNow = 0;
void readFakeClock(clockstate* s) {
  s->now = fakeNow;
}

// InitMainWindow is empty, so the application object opens no window of its own; the test creates
// one per case.
class NoWindowApp : public platform::TApplication {
 public:
  NoWindowApp() : platform::TApplication("UmbrixWin", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

// Thickness of one side of the window's border: the two metrics less 1. With metrics of 4 and 3 it
// is 6, so a client width of 1000 is stored as an outer width of 1012.
int frame(platform::Metric sizing, platform::Metric dialog) {
  return platform::GetSystemMetrics(sizing) + platform::GetSystemMetrics(dialog) - 1;
}

struct Case {
  const char* name;
  std::int64_t when;
  // Only clientW is tested for 0, so a case must set both sizes or neither.
  int clientW, clientH;  // 0: the window's default
  bool showTime;
  bool sky = false;  // twilight, Sun and Moon on
};

TEST(RenderEqualsWindow, AfterTheFirstTickAtTheSameInstantAndSize) {
  // Must equal the band height the window itself uses, or the cases with a band would differ in
  // pixels.
  const int band = platform::GetSystemMetrics(platform::Metric::MenuBarHeight) + 5;
  const Case cases[] = {
      {"default size, June solstice noon UTC", 1782043200, 0, 0, true},
      {"default size without band, J2000", 946728000, 0, 0, false},
      {"stretched to 1000 x 517, December evening", 1797800000, 1000, 517, true},
      {"shrunk to 333 x 171 without band", 1700000000, 333, 171, false},
      {"twilight, Sun and Moon, default size", 1782043200, 0, 0, true, true},
      {"twilight, Sun and Moon, stretched to 1000 x 517", 1797800000, 1000, 517, true, true},
  };
  for (const auto& c : cases) {
    // The window takes its outer size and band setting from the profile.
    std::filesystem::remove(platform::ProfilePath());
    // At 0 neither W nor H is written, and with the old profile gone no size is left over from the
    // previous case.
    if (c.clientW > 0) {
      const int fx = frame(platform::Metric::FrameWidth, platform::Metric::DialogFrameWidth);
      const int fy = frame(platform::Metric::FrameHeight, platform::Metric::DialogFrameHeight);
      ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "W", std::to_string(c.clientW + 2 * fx)));
      ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "H", std::to_string(c.clientH + 2 * fy)));
    }
    ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "ShowTime", c.showTime ? "1" : "0"));
    for (const char* key : {"Twilight", "Sun", "Moon"})
      ASSERT_TRUE(profiletest::WriteProfileString("Extras", key, c.sky ? "1" : "0"));

    // Set before the window exists, so that clock reads during Create and the tick give the same
    // instant renderPicture gets below.
    fakeNow = c.when;
    auto window = std::make_unique<TUmbrixWindow>("UmbrixWin");
    ASSERT_TRUE(window->Create()) << c.name;
    platform::Message tick{platform::WM_TIMER, 1, 0};
    window->Dispatch(tick);  // the first tick: band (the second changed) and shading
    const platform::Rect client = window->GetClientRect();
    auto dc = window->GetDC();
    // A deep copy, since the DC and the window are both gone before the comparison.
    const QImage shown = dc->target()->copy();
    window->ReleaseDC(std::move(dc));
    window.reset();

    const QImage rendered = render::renderPicture(c.when, client.width(), client.height(), c.showTime, false,
                                                  band, {c.sky, c.sky, c.sky});
    // Stops the test on a mismatch: the loops below use the bounds of shown to index both images.
    ASSERT_EQ(rendered.size(), shown.size()) << c.name;
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        differing += (shown.pixel(x, y) != rendered.pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "case " << c.name << " (" << client.width() << " x " << client.height()
                            << "): want 0 differing pixels, got " << differing;
  }
}

}  // namespace

int main(int argc, char** argv) {
  char dir[] = "/tmp/umbrixwin-render-window-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  // Comes before any test runs, because each case deletes the file at ProfilePath().
  setenv("XDG_CONFIG_HOME", dir, 1);
  setenv("TZ", "Europe/Berlin", 1);
  // The last argument 0 keeps a platform already set by the caller; the two calls above overwrite.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // also when CTest only lists the cases
  // Declared outside the block so that the result outlives the application objects, which are
  // destroyed before the directory is removed.
  int status = 0;
  {
    QApplication qapp(argc, argv);
    NoWindowApp app;
    registerResources();
    shelltesthooks::readClock = &readFakeClock;
    testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::filesystem::remove_all(dir);
  return status;
}
