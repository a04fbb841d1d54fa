// The clock in a Wayland-only session (run by run_wayland.sh under a private weston: no X
// server for the clock, no DISPLAY, WAYLAND_DISPLAY set), looked at through
// weston-screenshooter: the real umbrixwin starts and stays up, the window opens from and
// saves its profile as on X11, and (where weston runs inside an X server whose pointer
// xdotool moves, named by UMBRIX_POINTER_DISPLAY) right-drag and frame-drag go through the
// compositor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "resources/resources.h"
#include "shell/umbrixwindow.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFFC0C0C0;

// Polls cond every 100 ms for up to seconds; true once it holds.
bool waitFor(const std::function<bool()>& cond, double seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
    if (cond()) return true;
    QThread::msleep(100);
  }
  return cond();
}

// The compositor's whole output, through its screenshot protocol; null when that failed.
QImage screenshot(const QString& name) {
  QTemporaryDir dir;
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.start("weston-screenshooter", {});
  if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
  const QStringList shots = QDir(dir.path()).entryList({"*.png"});
  if (shots.isEmpty()) return {};
  QImage img(dir.filePath(shots.front()));
  const QString keep = qEnvironmentVariable("UMBRIX_E2E_SHOTS", QDir::currentPath());
  QDir().mkpath(keep);
  img.save(keep + "/" + name);
  return img.convertToFormat(QImage::Format_RGB32);
}

// Whether img shows the clock: the band's red text (both times, so at least 300 pixels wide
// and one line high) with a map above it of black and white pixels only, both plentiful. The
// map is looked at across the text's whole width: a narrower part can lie all in day or all in
// night (its left 300 pixels hold under 5 % of one colour near 06:00 and 18:00 UTC).
bool showsTheClock(const QImage& img, std::string* why) {
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == kRed) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return *why = "no band text", false;
  if (right - left < 300 || bottom - top < 5 || bottom - top > 40)
    return *why = "red text box " + std::to_string(right - left) + " x " + std::to_string(bottom - top),
           false;
  const int mapTop = top - 220, mapBottom = top - 20;
  if (mapTop < 0) return *why = "no room for a map above the band", false;
  long white = 0, black = 0, other = 0;
  for (int y = mapTop; y < mapBottom; ++y)
    for (int x = left; x <= right; ++x) {
      const QRgb p = img.pixel(x, y);
      (p == kWhite ? white : p == kBlack ? black : other) += 1;
    }
  const long all = static_cast<long>(right - left + 1) * (mapBottom - mapTop);
  if (other != 0 || white < all / 20 || black < all / 20)
    return *why = "map: " + std::to_string(white) + " white, " + std::to_string(black) + " black, " +
                  std::to_string(other) + " other pixels",
           false;
  return true;
}

// The band's grey run along a row through its text (the first row with red in it, plus one),
// or nothing when no band shows: its ends move and stretch with the window's client area.
struct Band {
  int left = 0, right = 0, y = 0;  // right: one past the run's last pixel
};
std::optional<Band> findBand(const QImage& img) {
  for (int y = 0; y + 1 < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) != kRed) continue;
      Band b{x, x, y + 1};
      const auto inBand = [&](int at) { return img.pixel(at, b.y) == kGrey || img.pixel(at, b.y) == kRed; };
      while (b.left > 0 && inBand(b.left - 1)) --b.left;
      while (b.right < img.width() && inBand(b.right)) ++b.right;
      return b;
    }
  return std::nullopt;
}

std::string describe(const std::optional<Band>& b) {
  if (!b) return "no band";
  return "band x " + std::to_string(b->left) + ".." + std::to_string(b->right) + " at y " +
         std::to_string(b->y);
}

// xdotool on the X server weston runs in.
void pointer(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", qEnvironmentVariable("UMBRIX_POINTER_DISPLAY"));
  p.setProcessEnvironment(env);
  p.start("xdotool", args);
  if (!p.waitForFinished(10000))
    ADD_FAILURE() << "xdotool " << args.join(' ').toStdString() << ": did not finish";
}

// Presses button at (x, y), moves by (dx, dy) in steps and releases it.
void drag(int button, int x, int y, int dx, int dy) {
  const QString b = QString::number(button);
  pointer({"mousemove", QString::number(x), QString::number(y)});
  QThread::msleep(200);
  pointer({"mousedown", b});
  QThread::msleep(200);
  for (int i = 1; i <= 5; ++i) {
    pointer({"mousemove", QString::number(x + dx * i / 5), QString::number(y + dy * i / 5)});
    QThread::msleep(60);
  }
  pointer({"mouseup", b});
}

QString profileText(const QString& dir) {
  QFile f(dir + "/UmbrixWin.ini");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Wayland, ClockStartsAndStaysUp) {
  QTemporaryDir config;
  QProcess clock;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config.path());
  clock.setProcessEnvironment(env);
  clock.setProcessChannelMode(QProcess::ForwardedChannels);
  clock.start(qEnvironmentVariable("UMBRIXWIN"), {});
  ASSERT_TRUE(clock.waitForStarted()) << "UMBRIXWIN=" << qEnvironmentVariable("UMBRIXWIN").toStdString();
  std::string why;
  EXPECT_TRUE(waitFor([&] { return showsTheClock(screenshot("wayland-start.png"), &why); }, 15))
      << "the clock did not show: " << why;
  EXPECT_FALSE(clock.waitForFinished(3000)) << "ended with status " << clock.exitCode();
  EXPECT_TRUE(showsTheClock(screenshot("wayland-later.png"), &why)) << "3 s on: " << why;
  clock.terminate();
  clock.waitForFinished();
}

// A Wayland client cannot place its own window: the right-button drag must be the
// compositor's move, and the frame drag its resize (or our own, which Wayland allows). The
// menu's Exit then ends the clock as on X11.
TEST(Wayland, RightDragFrameDragAndExitThroughTheCompositor) {
  if (!qEnvironmentVariableIsSet("UMBRIX_POINTER_DISPLAY"))
    GTEST_SKIP() << "needs weston with a pointer: the wayland_pointer test runs it";
  QTemporaryDir config;
  QProcess clock;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config.path());
  env.remove("UMBRIX_POINTER_DISPLAY");
  clock.setProcessEnvironment(env);
  clock.setProcessChannelMode(QProcess::ForwardedChannels);
  clock.start(qEnvironmentVariable("UMBRIXWIN"), {});
  ASSERT_TRUE(clock.waitForStarted());
  std::optional<Band> band;
  ASSERT_TRUE(waitFor(
      [&] {
        return (band = findBand(screenshot("wayland-drag-start.png"))) && band->right - band->left >= 600;
      },
      15))
      << describe(band);

  constexpr int dx = 100, dy = 50;
  drag(3, band->left + 300, band->y - 100, dx, dy);
  const Band moved{band->left + dx, band->right + dx, band->y + dy};
  std::optional<Band> now;
  EXPECT_TRUE(waitFor(
      [&] {
        now = findBand(screenshot("wayland-moved.png"));
        return now && now->left == moved.left && now->right == moved.right && now->y == moved.y;
      },
      5))
      << "want " << describe(moved) << ", got " << describe(now);

  // The band's grey run goes on into the frame, whose outer line ends it: press just inside.
  ASSERT_TRUE(now);
  constexpr int grow = 60;
  drag(1, now->right - 1, now->y - 100, grow, 0);
  std::optional<Band> wider;
  EXPECT_TRUE(waitFor(
      [&] {
        wider = findBand(screenshot("wayland-resized.png"));
        return wider && std::abs(wider->left - now->left) <= 2 &&
               std::abs(wider->right - (now->right + grow)) <= 2;
      },
      5))
      << "band stretched by the resize, its ends within 2 pixels; want the right end near "
      << now->right + grow << ", got " << describe(wider);
  ASSERT_EQ(clock.state(), QProcess::Running);

  // Exit from the menu (its fourth item) ends the clock with status 0: in the sanitizer build
  // that includes the leak check of a Wayland session. Weston takes keys only while its window
  // has the X keyboard focus.
  pointer({"search", "--classname", "^weston", "windowfocus", "--sync"});
  pointer({"mousemove", QString::number(now->left + 200), QString::number(now->y - 150), "click", "1"});
  QThread::msleep(700);
  screenshot("wayland-menu.png");
  pointer({"key", "--delay", "100", "Down", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(clock.waitForFinished(15000)) << "Exit ended the clock";
  EXPECT_EQ(clock.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(clock.exitCode(), 0);
}

// ---- The window in this process, on the Wayland platform --------------------------------------

class App : public platform::TApplication {
 public:
  App() : platform::TApplication("UmbrixWin", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

// The compositor places the window, but the place read from the profile is what Save writes
// back: a Save on Wayland does not lose the place saved on X11.
TEST(Wayland, SavedPlaceIsReadAndWrittenAsBefore) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  {
    QFile f(config.filePath("UmbrixWin.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[UmbrixWin]\nX=300\nY=200\nW=500\nH=300\nShowTime=1\n");
  }
  int argc = 1;
  char name[] = "wayland_test";
  char* argv[] = {name, nullptr};
  QApplication qapp(argc, argv);
  ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland"))
      << QGuiApplication::platformName().toStdString();
  App app;
  registerResources();
  auto* w = new TUmbrixWindow("UmbrixWin");
  ASSERT_TRUE(w->Create());
  w->Show(platform::SW_SHOWNORMAL);
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    QThread::msleep(50);
  }
  const platform::Rect r = w->GetWindowRect();
  EXPECT_EQ(std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
                std::to_string(r.height()),
            "300,200 500x300");
  platform::Message save{platform::WM_COMMAND, CM_SAVE, 0};
  w->Dispatch(save);
  const QString saved = profileText(config.path());
  for (const char* key : {"X=300", "Y=200", "W=500", "H=300", "ShowTime=1"})
    EXPECT_TRUE(saved.contains(key)) << key << " in\n" << saved.toStdString();
  delete w;
  QApplication::processEvents();
}

}  // namespace
