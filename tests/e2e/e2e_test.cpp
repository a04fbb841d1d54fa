// The real umbrixwin on an X server (run by run_e2e.sh under xvfb-run, no window manager; the
// UnderAWindowManager tests under the one run_e2e.sh --wm starts, and skipped without one),
// driven with xdotool and looked at through screenshots taken with ImageMagick's import.
// UMBRIXWIN names the program; screenshots are kept in UMBRIX_E2E_SHOTS (default: here).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <thread>

#include "bitmaps/bitmaps.h"
#if defined(UMBRIX_E2E_XSMP)
#include "session_manager.h"
#endif

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kGrey = 0xFFC0C0C0;
constexpr QRgb kRed = 0xFFFF0000;

// Standard output of a command, trimmed; the test fails when it does not finish in 20 s.
QString run(const QString& command, const QStringList& args) {
  QProcess p;
  p.start(command, args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << command.toStdString() << " " << args.join(' ').toStdString() << ": did not finish";
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Keys and pointer through xdotool; a short delay between keys lets the program follow.
void xdotool(const QStringList& args) {
  run("xdotool", args);
}

// Polls cond every 50 ms for up to seconds; true once it holds.
bool waitFor(const std::function<bool()>& cond, double seconds = 10) {
  for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
    if (cond()) return true;
    QThread::msleep(50);
  }
  return cond();
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

std::string describe(const Geometry& g) {
  return "(" + std::to_string(g.x) + ", " + std::to_string(g.y) + ", " + std::to_string(g.w) + " x " +
         std::to_string(g.h) + ")";
}

// The outer geometry of an X window; without a window manager, where the program put it.
Geometry geometryOf(const QString& window) {
  Geometry g;
  for (const QString& line : run("xdotool", {"getwindowgeometry", "--shell", window}).split('\n')) {
    const QStringList kv = line.split('=');
    if (kv.size() != 2) continue;
    const int v = kv[1].toInt();
    if (kv[0] == "X") g.x = v;
    if (kv[0] == "Y") g.y = v;
    if (kv[0] == "WIDTH") g.w = v;
    if (kv[0] == "HEIGHT") g.h = v;
  }
  return g;
}

QImage screenshot(const QString& name) {
  const QString dir = qEnvironmentVariable("UMBRIX_E2E_SHOTS", QDir::currentPath());
  QDir().mkpath(dir);
  const QString path = dir + "/" + name;
  run("import", {"-window", "root", path});
  QImage img(path);
  EXPECT_FALSE(img.isNull()) << "screenshot " << path.toStdString();
  return img.convertToFormat(QImage::Format_RGB32);
}

// A running umbrixwin with a profile directory of its own; its standard error is passed on, or
// kept in a file for errors() when keepErrors.
class Clock {
 public:
  // extraEnv: NAME=VALUE settings added to the program's environment; args: its options.
  explicit Clock(const QString& configHome, const QStringList& extraEnv = {}, bool keepErrors = false,
                 const QStringList& args = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("QT_QPA_PLATFORM", "xcb");
    for (const QString& setting : extraEnv) env.insert(setting.section('=', 0, 0), setting.section('=', 1));
    process_.setProcessEnvironment(env);
    if (keepErrors)
      process_.setStandardErrorFile(errors_.filePath("stderr"));
    else
      process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(qEnvironmentVariable("UMBRIXWIN"), args);
    EXPECT_TRUE(process_.waitForStarted()) << "UMBRIXWIN=" << qEnvironmentVariable("UMBRIXWIN").toStdString();
    waitFor([this] { return !windows().isEmpty(); }, 30);  // a loaded machine starts slowly
    const QStringList w = windows();
    if (!w.isEmpty()) window_ = w.front();
  }
  ~Clock() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  // The program's visible windows: the clock first (it was there first), then menus, dialogs.
  QStringList windows() const {
    const QString pid = QString::number(process_.processId());
    return run("xdotool", {"search", "--onlyvisible", "--pid", pid}).split('\n', Qt::SkipEmptyParts);
  }
  const QString& window() const { return window_; }
  Geometry geometry() const { return geometryOf(window_); }
  QProcess& process() { return process_; }
  QString errors() const {
    QFile f(errors_.filePath("stderr"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }

  // Left click at client point (x, y) opens the menu; keys choose from it.
  void menu(int x, int y, const QStringList& keys) {
    const Geometry g = geometry();
    xdotool(
        {"mousemove", QString::number(g.x + frame() + x), QString::number(g.y + frame() + y), "click", "1"});
    EXPECT_TRUE(waitFor([this] { return windows().size() == 2; })) << "menu opened";
    if (!keys.isEmpty()) xdotool(QStringList{"key", "--delay", "60"} + keys);
  }
  // Frame pixels on each side: the client area is 640 wide at the default size.
  int frame() const { return (geometry().w - 640) / 2; }

 private:
  QTemporaryDir errors_;
  QProcess process_;
  QString window_;
};

QString profileText(const QTemporaryDir& dir) {
  QFile f(dir.filePath("UmbrixWin.ini"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

void writeProfile(const QTemporaryDir& dir, const char* text) {
  QFile f(dir.filePath("UmbrixWin.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// Right-button drag from client point (300, 150) by (dx, dy), in steps of 20 pixels at most.
void rightDrag(const Clock& clock, int dx, int dy) {
  const Geometry g = clock.geometry();
  const int x = g.x + clock.frame() + 300, y = g.y + clock.frame() + 150;
  xdotool({"mousemove", QString::number(x), QString::number(y), "mousedown", "3"});
  const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + 19) / 20);
  for (int i = 1; i <= steps; ++i) {
    xdotool({"mousemove", QString::number(x + dx * i / steps), QString::number(y + dy * i / steps)});
    QThread::msleep(40);
  }
  xdotool({"mouseup", "3"});
  QThread::msleep(300);
}

// ---- Tests --------------------------------------------------------------------------------------

// The window opens at (100, 100) with the default size; its band is grey with red text and its
// map is the coastline bitmap with the day inverted: in each row the pixels that differ from
// the bitmap form one (wrapping) run, the lit part.
TEST(EndToEnd, OpensAtTheDefaultPlaceShowingMapAndBand) {
  QTemporaryDir config;
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = (g.w - 640) / 2;
  const int band = g.h - 2 * f - 320;
  EXPECT_EQ(g.x, 100);
  EXPECT_EQ(g.y, 100);
  EXPECT_TRUE(f > 0 && g.w == 640 + 2 * f) << describe(g);
  EXPECT_TRUE(band >= 10 && band <= 60) << "band height " << band << " from " << describe(g);

  const int cx = g.x + f, cy = g.y + f;
  // The first tick shades the map 100 ms after start; a busy machine may take longer.
  const auto shaded = [&](const QImage& img) {
    long differ = 0;
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
        differ += (img.pixel(cx + x, cy + y) == kWhite) != coast ? 1 : 0;
      }
    return differ > 640L * 320 / 10;
  };
  QImage shot;
  EXPECT_TRUE(waitFor(
      [&] {
        shot = screenshot("clock.png");
        return shot.width() >= g.x + g.w && shaded(shot);
      },
      15))
      << "the map was not shaded";
  ASSERT_GE(shot.width(), g.x + g.w);

  int notBlackOrWhite = 0, badRows = 0, partlyLitRows = 0;
  long lit = 0;
  for (int y = 0; y < 320; ++y) {
    int changes = 0, rowLit = 0;
    bool first = false, prev = false;
    for (int x = 0; x < 640; ++x) {
      const QRgb p = shot.pixel(cx + x, cy + y);
      if (p != kWhite && p != kBlack) ++notBlackOrWhite;
      const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
      const bool inverted = (p == kWhite) != coast;
      rowLit += inverted ? 1 : 0;
      if (x == 0)
        first = inverted;
      else if (inverted != prev)
        ++changes;
      prev = inverted;
    }
    if (prev != first) ++changes;  // the run may wrap round the edge
    if (changes > 2) ++badRows;
    if (rowLit > 0 && rowLit < 640) ++partlyLitRows;
    lit += rowLit;
  }
  EXPECT_EQ(notBlackOrWhite, 0) << "map pixels neither black nor white";
  EXPECT_EQ(badRows, 0) << "rows whose difference from the coastline bitmap is not one run";
  EXPECT_GT(partlyLitRows, 50) << "rows crossed by the terminator";
  EXPECT_TRUE(lit > 640L * 320 / 10 && lit < 640L * 320 * 9 / 10) << "lit pixels " << lit;

  long grey = 0, red = 0, other = 0;
  for (int y = 320; y < 320 + band; ++y)
    for (int x = 0; x < 640; ++x) {
      const QRgb p = shot.pixel(cx + x, cy + y);
      grey += p == kGrey ? 1 : 0;
      red += p == kRed ? 1 : 0;
      other += p != kGrey && p != kRed && p != kBlack ? 1 : 0;
    }
  const long all = 640L * band;
  EXPECT_GT(grey, all / 2) << "grey band pixels of " << all;
  EXPECT_GT(red, all / 50) << "red text pixels of " << all;
  EXPECT_EQ(other, 0) << "band pixels neither grey, red nor black";
}

// The menu opens at the click point; its third item saves, its fifth Down wraps round to the
// first (About), its fourth exits: four items in the order About, Show/Hide Time, Save, Exit.
// A right-button drag moves the window by the pointer's travel.
TEST(EndToEnd, MenuDragSaveAboutAndExit) {
  QTemporaryDir config;
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry start = clock.geometry();
  const int f = clock.frame();
  QThread::msleep(500);

  clock.menu(200, 100, {});
  const QStringList open = clock.windows();
  ASSERT_EQ(open.size(), 2);
  const Geometry menu = geometryOf(open[1]);
  EXPECT_TRUE(std::abs(menu.x - (start.x + f + 200)) <= 2 && std::abs(menu.y - (start.y + f + 100)) <= 2)
      << "menu at " << describe(menu);
  screenshot("menu.png");
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; })) << "Escape closes the menu";

  clock.menu(200, 100, {"Down", "Down", "Down", "Return"});
  ASSERT_TRUE(waitFor([&] { return profileText(config).contains("ShowTime"); })) << "Save wrote the profile";
  const QString saved = profileText(config);
  for (const QString& key : {QString("X=100"), QString("Y=100"), QString("W=%1").arg(start.w),
                             QString("H=%1").arg(start.h), QString("ShowTime=1")})
    EXPECT_TRUE(saved.contains(key)) << key.toStdString() << " in\n" << saved.toStdString();

  // Right-button drag by (dx, dy) in small steps.
  constexpr int dx = 57, dy = -31;
  const Geometry before = clock.geometry();
  rightDrag(clock, dx, dy);
  EXPECT_TRUE(waitFor(
      [&] {
        const Geometry now = clock.geometry();
        return now.x == before.x + dx && now.y == before.y + dy;
      },
      5))
      << "want " << describe({before.x + dx, before.y + dy, before.w, before.h}) << ", got "
      << describe(clock.geometry());
  EXPECT_EQ(clock.geometry().w, before.w);
  EXPECT_EQ(clock.geometry().h, before.h);

  clock.menu(200, 100, {"Down", "Down", "Down", "Down", "Down", "Return"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "About dialog open";
  QThread::msleep(300);
  screenshot("about.png");
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; })) << "Enter closes the About dialog";

  const QString beforeExit = profileText(config);
  clock.menu(200, 100, {"Down", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(clock.process().waitForFinished(10000)) << "Exit ends the program";
  EXPECT_EQ(clock.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(clock.process().exitCode(), 0);
  EXPECT_EQ(profileText(config), beforeExit) << "Exit writes nothing";
}

// Dragging the frame's bottom-right corner resizes the window: the map is stretched over the
// new client area (each screen pixel the bitmap pixel under its centre, the day still one run
// per row), and the band keeps its share of the height with its text on one line.
TEST(EndToEnd, FrameDragResizesAndTheMapStretches) {
  QTemporaryDir config;
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry start = clock.geometry();
  const int f = clock.frame();
  const int band = start.h - 2 * f - 320;
  QThread::msleep(500);

  constexpr int dx = 320, dy = 161;
  const int px = start.x + start.w - 2, py = start.y + start.h - 2;  // on the frame's corner
  xdotool({"mousemove", QString::number(px), QString::number(py), "mousedown", "1"});
  for (int i = 1; i <= 8; ++i) {
    xdotool({"mousemove", QString::number(px + dx * i / 8), QString::number(py + dy * i / 8)});
    QThread::msleep(40);
  }
  xdotool({"mouseup", "1"});
  ASSERT_TRUE(waitFor(
      [&] {
        const Geometry now = clock.geometry();
        return now.w == start.w + dx && now.h == start.h + dy;
      },
      5))
      << "want " << describe({start.x, start.y, start.w + dx, start.h + dy}) << ", got "
      << describe(clock.geometry());
  EXPECT_EQ(clock.geometry().x, start.x);
  EXPECT_EQ(clock.geometry().y, start.y);

  const int cw = start.w + dx - 2 * f, ch = start.h + dy - 2 * f;
  const int b = static_cast<int>(static_cast<double>(band) / (band + 320) * ch);
  const int mapH = ch - b;
  const int cx = start.x + f, cy = start.y + f;
  const auto coastUnder = [&](int x, int y) {
    const int sx = (2 * x + 1) * 640 / (2 * cw), sy = (2 * y + 1) * 320 / (2 * mapH);
    return ((large_map_bits[80 * sy + sx / 8] >> (sx % 8)) & 1) != 0;
  };
  // Rows whose pixels, against the stretched bitmap, are inverted in more than one run.
  const auto badRows = [&](const QImage& img) {
    int bad = 0;
    for (int y = 0; y < mapH; ++y) {
      int changes = 0;
      bool first = false, prev = false;
      for (int x = 0; x < cw; ++x) {
        const QRgb p = img.pixel(cx + x, cy + y);
        const bool inverted = p != kBlack && p != kWhite ? true : (p == kWhite) != coastUnder(x, y);
        if (x == 0)
          first = inverted;
        else if (inverted != prev)
          ++changes;
        prev = inverted;
      }
      if (prev != first) ++changes;
      if (changes > 2) ++bad;
    }
    return bad;
  };
  QImage shot;
  int bad = -1;
  EXPECT_TRUE(waitFor(
      [&] {
        shot = screenshot("resized.png");
        return shot.width() >= cx + cw && (bad = badRows(shot)) == 0;
      },
      15))
      << bad << " map rows are not the stretched bitmap with one lit run";

  // The band: grey with red text whose rows form one run (one line of text).
  int firstRed = -1, lastRed = -1, redRows = 0;
  long other = 0;
  for (int y = mapH; y < ch; ++y) {
    bool red = false;
    for (int x = 0; x < cw; ++x) {
      const QRgb p = shot.pixel(cx + x, cy + y);
      red = red || p == kRed;
      other += p != kGrey && p != kRed && p != kBlack ? 1 : 0;
    }
    if (red) {
      if (firstRed < 0) firstRed = y;
      lastRed = y;
      ++redRows;
    }
  }
  EXPECT_EQ(other, 0) << "band pixels neither grey, red nor black";
  EXPECT_GT(redRows, band / 3) << "the text is stretched with the band";
  EXPECT_EQ(lastRed - firstRed + 1, redRows) << "the band's text is one line";
}

// Rows of the 640 x 320 map at client origin (cx, cy) of shot that are not the coastline
// bitmap with one (wrapping) run of it inverted: 0 when the map is shown unstretched.
int badMapRows(const QImage& shot, int cx, int cy) {
  int bad = 0;
  for (int y = 0; y < 320; ++y) {
    int changes = 0;
    bool first = false, prev = false;
    for (int x = 0; x < 640; ++x) {
      const QRgb p = shot.pixel(cx + x, cy + y);
      const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
      const bool inverted = (p == kWhite) != coast;
      if (p != kWhite && p != kBlack) changes += 3;  // not map at all
      if (x == 0)
        first = inverted;
      else if (inverted != prev)
        ++changes;
      prev = inverted;
    }
    if (prev != first) ++changes;
    bad += changes > 2 ? 1 : 0;
  }
  return bad;
}

// Whether the map at client origin (cx, cy) of shot is shaded: over a tenth of its pixels
// differ from the coastline bitmap.
bool shaded(const QImage& shot, int cx, int cy) {
  long differ = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
      differ += (shot.pixel(cx + x, cy + y) == kWhite) != coast ? 1 : 0;
    }
  return differ > 640L * 320 / 10;
}

// What the band rows (from row top of the client, band rows high) of shot hold.
struct BandPixels {
  long grey = 0, red = 0, black = 0, other = 0;
  int firstRed = -1, lastRed = -1;  // columns, -1: none
};
BandPixels bandPixels(const QImage& shot, int cx, int cy, int width, int top, int rows) {
  BandPixels b;
  for (int y = top; y < top + rows; ++y)
    for (int x = 0; x < width; ++x) {
      const QRgb p = shot.pixel(cx + x, cy + y);
      if (p == kGrey)
        ++b.grey;
      else if (p == kBlack)
        ++b.black;
      else if (p == kRed) {
        ++b.red;
        if (b.firstRed < 0 || x < b.firstRed) b.firstRed = x;
        b.lastRed = std::max(b.lastRed, x);
      } else
        ++b.other;
    }
  return b;
}

// With a large desktop font (192 dpi, no high-DPI scaling) the band, taller now, is painted
// across its whole width, and its line shows whole: the red ink keeps a grey margin at both
// ends.
TEST(EndToEnd, BandAtALargeFontIsPaintedInFullAndShowsTheWholeLine) {
  QTemporaryDir config;
  Clock clock(config.path(), {"QT_FONT_DPI=192", "QT_ENABLE_HIGHDPI_SCALING=0"});
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = clock.frame();
  const int band = g.h - 2 * f - 320;
  EXPECT_GT(band, 30) << "the band grows with the font";
  QImage shot;
  BandPixels b;
  EXPECT_TRUE(waitFor([&] {
    shot = screenshot("large-font.png");
    if (shot.width() < g.x + g.w) return false;
    b = bandPixels(shot, g.x + f, g.y + f, 640, 320, band);
    return b.red > 0 && badMapRows(shot, g.x + f, g.y + f) == 0 && shaded(shot, g.x + f, g.y + f);
  })) << "band drawn and map shaded";
  EXPECT_EQ(b.other, 0) << "band pixels neither grey, red nor black: the band is not painted in full";
  EXPECT_GT(b.grey, 640L * band / 2);
  EXPECT_GE(b.firstRed, 3) << "a margin before the local time";
  EXPECT_LE(b.lastRed, 640 - 4) << "a margin after the UTC date: the line is whole";
  EXPECT_GE(b.lastRed, 640 - 20) << "the line fills the band";
}

// Hide Time and Show Time repaint at once: a screenshot taken within 1 s of the switch
// shows the map over the whole client area (no frozen band), then the band back beneath an
// unstretched map (no band drawn over a map still stretched over its rows). Driven from the
// keyboard: F10 opens the menu, T is the item's letter.
TEST(EndToEnd, HideAndShowTimeRepaintAtOnce) {
  QTemporaryDir config;
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = clock.frame();
  const int band = g.h - 2 * f - 320;
  const int cx = g.x + f, cy = g.y + f;
  ASSERT_TRUE(waitFor([&] {
    const QImage shot = screenshot("before-hide.png");
    return shot.width() >= g.x + g.w && badMapRows(shot, cx, cy) == 0 && shaded(shot, cx, cy) &&
           bandPixels(shot, cx, cy, 640, 320, band).red > 0;
  })) << "clock shaded and ticking";
  xdotool({"windowfocus", "--sync", clock.window()});

  // What the screen shows with the band hidden (the map stretched over the whole client area)
  // and shown (the band beneath the map at its own size).
  const auto isHidden = [&](const QImage& shot) {
    const BandPixels b = bandPixels(shot, cx, cy, 640, 320, band);
    return b.grey + b.red == 0 && badMapRows(shot, cx, cy) > 100;
  };
  const auto isShown = [&](const QImage& shot) {
    const BandPixels b = bandPixels(shot, cx, cy, 640, 320, band);
    return b.grey > 640L * band / 2 && b.red > 0 && badMapRows(shot, cx, cy) == 0;
  };
  // Switches with F10, T, then takes screenshots until one shows want or kSoon ms have passed;
  // the milliseconds from the switch to the end of the screenshot that showed it, or -1. kSoon
  // is a tenth of the 10 s map update that a repaint left to it would wait for, and gives a
  // loaded machine time to repaint and take the screenshot: at 300 ms, a sanitizer build
  // beside other runs missed it in all three tries in one run of two.
  constexpr qint64 kSoon = 1000;
  const auto switchAndWatch = [&](const QString& name, const std::function<bool(const QImage&)>& want) {
    xdotool({"key", "F10"});
    EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 2; }))
        << name.toStdString() << ": menu opened";
    QElapsedTimer t;
    t.start();
    xdotool({"key", "t"});
    do {
      const bool seen = want(screenshot(name));
      const qint64 ms = t.elapsed();
      if (seen) return ms <= kSoon ? ms : qint64{-1};
    } while (t.elapsed() < kSoon);
    return qint64{-1};
  };
  // A busy machine may be slow to take the screenshot itself: up to three tries. Each switch
  // starts from the other state on the screen, however long that took to show.
  qint64 hideMs = -1, showMs = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    hideMs = switchAndWatch("hidden.png", isHidden);
    EXPECT_TRUE(waitFor([&] { return isHidden(screenshot("hidden-later.png")); }, 15))
        << "Hide Time never hid";
    showMs = switchAndWatch("shown.png", isShown);
    EXPECT_TRUE(waitFor([&] { return isShown(screenshot("shown-later.png")); }, 15))
        << "Show Time never showed";
    std::printf("Hide Time on the screen after %lld ms, Show Time after %lld ms (-1: not within 1 s)\n",
                static_cast<long long>(hideMs), static_cast<long long>(showMs));
    if (hideMs >= 0 && showMs >= 0) break;
  }
  EXPECT_GE(hideMs, 0) << "Hide Time: the band's rows still showed the band 1 s after the switch";
  EXPECT_GE(showMs, 0) << "Show Time: no band beneath an unstretched map 1 s after the switch";
}

// F10, the Menu key and Shift+F10 open the menu at the client area's top left when the window
// has the focus; Escape closes it; A opens About, which Escape closes; X exits.
TEST(EndToEnd, KeyboardOpensTheMenuAndChoosesByLetter) {
  QTemporaryDir config;
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = clock.frame();
  QThread::msleep(300);
  xdotool({"windowfocus", "--sync", clock.window()});
  for (const char* key : {"F10", "Menu", "shift+F10"}) {
    xdotool({"key", key});
    ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << key << " opens the menu";
    const Geometry menu = geometryOf(clock.windows()[1]);
    EXPECT_TRUE(std::abs(menu.x - (g.x + f)) <= 2 && std::abs(menu.y - (g.y + f)) <= 2)
        << key << ": menu at " << describe(menu);
    if (std::string(key) == "F10") screenshot("keyboard-menu.png");
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; })) << key << ": Escape closes the menu";
  }
  xdotool({"key", "F10"});
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; }));
  xdotool({"key", "a"});
  QThread::msleep(300);
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "A opens About";
  xdotool({"key", "Escape"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; })) << "Escape closes the About dialog";

  xdotool({"windowfocus", "--sync", clock.window()});
  xdotool({"key", "F10"});
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; }));
  xdotool({"key", "x"});
  ASSERT_TRUE(clock.process().waitForFinished(10000)) << "X exits";
  EXPECT_EQ(clock.process().exitCode(), 0);
}

// A second copy started while one runs opens its own window, from the same settings.
TEST(EndToEnd, SecondCopyOpensItsOwnWindowFromTheSameSettings) {
  QTemporaryDir config;
  writeProfile(config, "[UmbrixWin]\nX=300\nY=250\nW=500\nH=300\nShowTime=0\n");
  Clock first(config.path());
  Clock second(config.path());
  ASSERT_FALSE(first.window().isEmpty());
  ASSERT_FALSE(second.window().isEmpty());
  EXPECT_NE(first.window(), second.window());
  for (const Clock* c : {&first, &second}) {
    const Geometry g = c->geometry();
    EXPECT_EQ(describe(g), describe({300, 250, 500, 300}));
  }
}

// A FIFO as the profile does not hold the start: the window opens at the default place, one line
// on standard error says why the profile is ignored, and Save leaves the FIFO and says why in a
// box.
TEST(EndToEnd, AFifoAsTheProfileNeitherBlocksTheStartNorIsReplaced) {
  QTemporaryDir config;
  const QString path = config.filePath("UmbrixWin.ini");
  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  Clock clock(config.path(), {}, true);
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  EXPECT_EQ(clock.geometry().x, 100);
  // Only the program's own lines: Qt may add its own about this test's environment.
  QStringList own;
  for (const QString& line : clock.errors().split('\n', Qt::SkipEmptyParts))
    if (line.startsWith("umbrixwin:")) own << line;
  EXPECT_EQ(own, QStringList{"umbrixwin: ignoring the profile " + path + ": not a regular file"});
  QThread::msleep(300);
  clock.menu(200, 100, {"Down", "Down", "Down", "Return"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "Save says it did not write";
  QThread::msleep(300);
  screenshot("save-refused.png");
  xdotool({"key", "Return"});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; }));
  EXPECT_TRUE(QFileInfo(path).isFile() == false && QFileInfo(path).exists()) << "the FIFO stays";
}

// A size saved on a far larger screen opens no larger than this 1280 x 1024 one.
TEST(EndToEnd, ASavedSizeLargerThanTheScreenIsCutToIt) {
  QTemporaryDir config;
  writeProfile(config, "[UmbrixWin]\nX=0\nY=0\nW=32767\nH=32767\nShowTime=1\n");
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  EXPECT_TRUE(g.w <= 1280 && g.h <= 1024 && g.w > 640) << describe(g);
}

// A private Xvfb with two X screens, 1280 x 1024 (:N.0) and 1024 x 768 (:N.1), each counting from
// its own (0, 0); the test's own DISPLAY (for xdotool) is :N.1 while it lives. Not ok() when
// Xvfb did not start.
class TwoXScreens {
 public:
  TwoXScreens() : oldDisplay_(qgetenv("DISPLAY")) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    server_.setProgram("Xvfb");
    server_.setArguments({"-displayfd", QString::number(fds[1]), "-nolisten", "tcp", "-noreset", "-screen",
                          "0", "1280x1024x24", "-screen", "1", "1024x768x24"});
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start();
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (server_.waitForStarted() && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    display_ = ":" + QString::fromStdString(number) + ".1";
    qputenv("DISPLAY", display_.toLocal8Bit());
  }
  ~TwoXScreens() {
    qputenv("DISPLAY", oldDisplay_);
    server_.terminate();
    server_.waitForFinished();
  }
  bool ok() const { return !display_.isEmpty(); }
  const QString& display() const { return display_; }

 private:
  QByteArray oldDisplay_;
  QProcess server_;
  QString display_;
};

// On the second X screen (1024 x 768) of a server whose first is 1280 x 1024, a saved place or
// size is judged by that screen alone: one beyond its right or bottom edge, though on the first
// screen, takes the default place, and a size larger than it is cut to it; About opens on it.
TEST(EndToEnd, OnTheSecondXScreenThePlacesOfWindowAndAboutAreJudgedByThatScreen) {
  if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
  TwoXScreens server;
  ASSERT_TRUE(server.ok()) << "Xvfb with two screens did not start";
  const struct {
    const char* profile;
    Geometry want;
  } cases[] = {
      {"[UmbrixWin]\nX=1100\nY=100\nW=648\nH=352\nShowTime=1\n", {100, 100, 648, 352}},
      {"[UmbrixWin]\nX=100\nY=850\nW=648\nH=352\nShowTime=1\n", {100, 100, 648, 352}},
      {"[UmbrixWin]\nX=0\nY=0\nW=1200\nH=900\nShowTime=1\n", {0, 0, 1024, 768}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.profile);
    QTemporaryDir config;
    writeProfile(config, c.profile);
    Clock clock(config.path(), {"DISPLAY=" + server.display()});
    ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
    EXPECT_EQ(describe(clock.geometry()), describe(c.want));
  }

  // The clock at the right edge of that screen: About opens on it, whole, not where the wider
  // first screen would have room. (xdotool moves on screen 0 unless told.)
  QTemporaryDir config;
  writeProfile(config, "[UmbrixWin]\nX=960\nY=300\nW=648\nH=352\nShowTime=1\n");
  Clock clock(config.path(), {"DISPLAY=" + server.display()});
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  xdotool({"mousemove", "--screen", "1", "1000", "400", "click", "1"});
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "menu opened";
  xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2 && geometryOf(clock.windows()[1]).w > 100; }))
      << "About open";
  const Geometry about = geometryOf(clock.windows()[1]);
  EXPECT_TRUE(about.x >= 0 && about.y >= 0 && about.x + about.w <= 1024 && about.y + about.h <= 768)
      << "About at " << describe(about) << " on a 1024 x 768 screen";
  xdotool({"key", "Return"});
}

}  // namespace

namespace {

// Pixels of the client's map area (640 x 320 at the default size) that are neither black nor
// white: the places layer's colours.
long colouredMapPixels(const QImage& shot, const Geometry& g, int frame) {
  long n = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x)
      if (const QRgb p = shot.pixel(g.x + frame + x, g.y + frame + y); p != kWhite && p != kBlack) ++n;
  return n;
}

}  // namespace

// Home in Anchorage, DX in Tokyo: both paths cross the antimeridian; then five city clocks.
// Screenshots places-path.png and places-cities.png.
TEST(EndToEnd, HomeDxPathsAndCityClocksAreDrawnOverTheMap) {
  const struct {
    const char* shot;
    QStringList args;
    long minColoured;
  } cases[] = {
      {"places-path.png", {"--home", "Anchorage", "--dx", "Tokyo", "--path"}, 1500},
      {"places-cities.png", {"--cities", "Tokyo,New York City,London,Sydney,Paris,FR"}, 2000},
  };
  for (const auto& c : cases) {
    QTemporaryDir config;
    Clock clock(config.path(), {}, false, c.args);
    ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
    const Geometry g = clock.geometry();
    const int f = clock.frame();
    QImage shot;
    EXPECT_TRUE(waitFor(
        [&] {
          shot = screenshot(c.shot);
          return shot.width() >= g.x + g.w && shaded(shot, g.x + f, g.y + f) &&
                 colouredMapPixels(shot, g, f) >= c.minColoured;
        },
        15))
        << c.shot << ": " << colouredMapPixels(shot, g, f) << " coloured map pixels";
  }
}

// With --hover, the pointer resting on the map brings a tooltip window (hover.png), which goes
// when the pointer leaves the clock.
TEST(EndToEnd, HoverTooltipComesOverTheMapAndGoesWhenThePointerLeaves) {
  QTemporaryDir config;
  Clock clock(config.path(), {}, false, {"--hover"});
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = clock.frame();
  ASSERT_TRUE(waitFor([&] { return shaded(screenshot("hover.png"), g.x + f, g.y + f); }, 15));
  xdotool({"mousemove", QString::number(g.x + f + 568), QString::number(g.y + f + 88)});  // Japan
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; }, 10)) << "a tooltip appeared";
  QThread::msleep(300);
  screenshot("hover.png");
  const Geometry tip = geometryOf(clock.windows()[1]);
  EXPECT_TRUE(tip.x > g.x + f + 568 && tip.y > g.y + f + 88) << "beside the pointer: " << describe(tip);
  xdotool({"mousemove", QString::number(g.x + g.w + 200), QString::number(g.y + g.h + 200)});
  EXPECT_TRUE(waitFor([&] { return clock.windows().size() == 1; }, 10)) << "the tooltip went";
}

// Twilight, Sun and Moon kept in [Extras]: from the first map update the map shows the five
// tones of the twilight classes under the band; the extras menu (middle button) switches
// twilight off, and the map is the classic two-tone one again with the markers over it.
TEST(EndToEnd, TwilightFromTheProfileAndOffFromTheExtrasMenu) {
  QTemporaryDir config;
  writeProfile(config, "[Extras]\nTwilight=1\nSun=1\nMoon=1\n");
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const Geometry g = clock.geometry();
  const int f = clock.frame();
  const int band = g.h - 2 * f - 320;
  const int cx = g.x + f, cy = g.y + f;
  // Map pixels of each tone: night, astronomical, nautical, civil, day; and of any other colour.
  const auto tones = [&](const QImage& shot) {
    std::array<long, 6> n{};
    for (int y = 0; y < 320; ++y)
      for (int x = 0; x < 640; ++x) {
        const QRgb p = shot.pixel(cx + x, cy + y);
        const int i = p == kBlack       ? 0
                      : p == 0xFF393939 ? 1
                      : p == 0xFF717171 ? 2
                      : p == 0xFFAAAAAA ? 3
                      : p == kWhite     ? 4
                                        : 5;
        ++n[static_cast<std::size_t>(i)];
      }
    return n;
  };
  std::array<long, 6> seen{};
  QImage shot;
  EXPECT_TRUE(waitFor(
      [&] {
        shot = screenshot("twilight.png");
        if (shot.width() < g.x + g.w) return false;
        seen = tones(shot);
        return seen[1] > 500 && seen[2] > 500 && seen[3] > 500;
      },
      15))
      << "twilight tones: " << seen[1] << " astronomical, " << seen[2] << " nautical, " << seen[3]
      << " civil";
  EXPECT_GT(seen[0], 640L * 320 / 10) << "night";
  EXPECT_GT(seen[4], 640L * 320 / 10) << "day";
  EXPECT_EQ(seen[5], 0) << "map pixels of no tone";
  const BandPixels b = bandPixels(shot, cx, cy, 640, 320, band);
  EXPECT_GT(b.grey, 640L * band / 2) << "the band as ever";
  EXPECT_EQ(b.other, 0) << "the band as ever";

  xdotool({"mousemove", QString::number(cx + 50), QString::number(cy + 40), "click", "2"});
  ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "extras menu opened";
  xdotool({"key", "--delay", "60", "Down", "Return"});  // its first item: Twilight
  EXPECT_TRUE(waitFor(
      [&] {
        shot = screenshot("twilight-off.png");
        seen = tones(shot);
        return seen[1] + seen[2] + seen[3] + seen[5] == 0 && shaded(shot, cx, cy);
      },
      15))
      << "twilight off: the classic map";
  // Each marker (radius 5 and two rings of 1 px) spans at most 15 rows.
  EXPECT_LE(badMapRows(shot, cx, cy), 2 * 15) << "rows other than the classic map's: the two markers' only";
}

// Unmapped (as on another desktop) while the clock jumps six hours on and its map updates, then
// mapped again: within a second the window shows what a clock opened at that instant shows, not
// what it showed when it went. The time comes from libfaketime, held still at each instant (the
// test is skipped without it).
TEST(EndToEnd, UnmappedAndMappedAgainShowsTheClocksInstant) {
  QString faketime;
  for (const char* lib :
       {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"})
    if (QFileInfo::exists(lib)) faketime = lib;
  if (faketime.isEmpty()) GTEST_SKIP() << "needs libfaketime";
  QTemporaryDir config, freshConfig, times;
  const auto setTime = [&](const char* file, const char* instant) {
    QFile f(times.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(instant);
  };
  // The Qt timers run on the real monotonic clock; a sanitizer build allows the preload, with
  // the caller's own options kept.
  const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
  const auto heldAt = [&](const char* file) {
    return QStringList{"LD_PRELOAD=" + faketime,
                       "FAKETIME_TIMESTAMP_FILE=" + times.filePath(file),
                       "FAKETIME_NO_CACHE=1",
                       "FAKETIME_DONT_FAKE_MONOTONIC=1",
                       "TZ=UTC",
                       "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0"};
  };
  setTime("clock", "2026-06-21 12:00:00\n");
  setTime("fresh", "2026-06-21 18:00:00\n");
  writeProfile(freshConfig, "[UmbrixWin]\nX=600\nY=600\nW=648\nH=352\nShowTime=1\n[Extras]\nTwilight=1\n");
  writeProfile(config, "[UmbrixWin]\nX=100\nY=100\nW=648\nH=352\nShowTime=1\n[Extras]\nTwilight=1\n");
  Clock clock(config.path(), heldAt("clock"));
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  const auto client = [](const QImage& shot, const Clock& c) {
    const Geometry g = c.geometry();
    return shot.copy(g.x + c.frame(), g.y + c.frame(), 640, g.h - 2 * c.frame());
  };
  const Geometry g = clock.geometry();
  ASSERT_TRUE(waitFor([&] {
    return shaded(screenshot("before-unmap.png"), g.x + clock.frame(), g.y + clock.frame());
  })) << "clock shaded";

  QElapsedTimer away;
  away.start();
  xdotool({"windowunmap", "--sync", clock.window()});
  setTime("clock", "2026-06-21 18:00:00\n");
  Clock fresh(freshConfig.path(), heldAt("fresh"));
  ASSERT_FALSE(fresh.window().isEmpty()) << "no fresh window appeared";
  QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, 11500 - away.elapsed())));  // a map update
  QImage want;
  ASSERT_TRUE(waitFor([&] {
    want = client(screenshot("fresh.png"), fresh);
    return shaded(want, 0, 0);
  })) << "fresh clock shaded";

  xdotool({"windowmap", "--sync", clock.window()});
  EXPECT_TRUE(waitFor([&] { return client(screenshot("mapped-again.png"), clock) == want; }, 1))
      << "mapped again, the window does not show the clock's instant";
}

// ---- Under a window manager (run_e2e.sh --wm NAME) ---------------------------------------------

namespace {

// Save from the menu, into a profile removed first (the clock has read it); the text written.
QString saveFromMenu(Clock& clock, const QTemporaryDir& config) {
  QFile::remove(config.filePath("UmbrixWin.ini"));
  clock.menu(200, 100, {"Down", "Down", "Down", "Return"});
  EXPECT_TRUE(waitFor([&] { return profileText(config).contains("ShowTime"); })) << "Save wrote the profile";
  return profileText(config);
}

bool savedPlace(const QString& profile, const Geometry& g) {
  const QString want = QString("X=%1\nY=%2\nW=%3\nH=%4\n").arg(g.x).arg(g.y).arg(g.w).arg(g.h);
  return profile.contains(want);
}

}  // namespace

// A right-button drag past the screen's left edge, where a window manager may hold the window
// (icewm does): dragged back, the window follows the pointer at once, and Save writes where it is.
TEST(UnderAWindowManager, ADragPastTheScreenEdgeSavesWhereTheWindowIs) {
  if (qEnvironmentVariableIsEmpty("UMBRIX_E2E_WM"))
    GTEST_SKIP() << "needs a window manager (run_e2e.sh --wm)";
  QTemporaryDir config;
  writeProfile(config, "[UmbrixWin]\nX=100\nY=100\nW=648\nH=352\nShowTime=1\n");
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  QThread::msleep(300);
  rightDrag(clock, -200, 0);
  const Geometry atEdge = clock.geometry();
  rightDrag(clock, 60, 20);
  EXPECT_TRUE(waitFor(
      [&] {
        const Geometry g = clock.geometry();
        return g.x == atEdge.x + 60 && g.y == atEdge.y + 20;
      },
      5))
      << "from " << describe(atEdge) << " by (60, 20): " << describe(clock.geometry());
  const Geometry g = clock.geometry();
  const QString saved = saveFromMenu(clock, config);
  EXPECT_TRUE(savedPlace(saved, g)) << "the window at " << describe(g) << ", saved:\n" << saved.toStdString();
}

// Maximized by the window manager and restored, with Always on Top switched on meanwhile or not:
// Save while maximized writes the place and size it is restored to, and restored, the window has
// them again and Save writes them.
TEST(UnderAWindowManager, AMaximizedWindowRestoredSavesItsOwnPlace) {
  if (qEnvironmentVariableIsEmpty("UMBRIX_E2E_WM"))
    GTEST_SKIP() << "needs a window manager (run_e2e.sh --wm)";
  for (const bool onTop : {false, true}) {
    SCOPED_TRACE(onTop ? "Always on Top switched on while maximized" : "maximized and restored");
    QTemporaryDir config;
    writeProfile(config, "[UmbrixWin]\nX=300\nY=200\nW=648\nH=352\nShowTime=1\n");
    Clock clock(config.path());
    ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
    const Geometry start = clock.geometry();
    ASSERT_EQ(describe(start), describe({300, 200, 648, 352}));
    const auto maximized = [&](const char* change) {
      run("wmctrl", {"-i", "-r", clock.window(), "-b", QString(change) + ",maximized_vert,maximized_horz"});
    };
    maximized("add");
    ASSERT_TRUE(waitFor([&] { return clock.geometry().w > start.w; })) << "maximized";
    if (onTop) {
      const Geometry big = clock.geometry();
      xdotool({"mousemove", QString::number(big.x + 60), QString::number(big.y + 60), "click", "2"});
      ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "extras menu opened";
      xdotool({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Return"});  // Always on Top
      EXPECT_TRUE(waitFor([&] {
        return run("xprop", {"-id", clock.window(), "_NET_WM_STATE"}).contains("_NET_WM_STATE_ABOVE");
      })) << "on top: "
          << run("xprop", {"-id", clock.window(), "_NET_WM_STATE"}).toStdString();
    } else {
      QThread::msleep(300);
    }
    // Saved while maximized: the place and size it is restored to, not the screen's.
    const QString whileMaximized = saveFromMenu(clock, config);
    EXPECT_TRUE(savedPlace(whileMaximized, start)) << "saved while maximized:\n"
                                                   << whileMaximized.toStdString();
    maximized("remove");
    EXPECT_TRUE(waitFor([&] { return describe(clock.geometry()) == describe(start); }, 5))
        << "restored to " << describe(clock.geometry());
    QThread::msleep(300);
    const QString saved = saveFromMenu(clock, config);
    EXPECT_TRUE(savedPlace(saved, start)) << saved.toStdString();
  }
}

// ---- A monitor removed while the clock runs on it (no window manager, or any) ------------------

namespace {

// The X screen split into two RandR monitors, left and right, each 640 x 1024; the whole
// screen again when it goes. Skipped (false) without xrandr or RandR monitors.
class TwoMonitors {
 public:
  TwoMonitors() {
    if (QStandardPaths::findExecutable("xrandr").isEmpty()) return;
    xrandr({"--setmonitor", "left", "640/169x1024/271+0+0", "screen"});
    xrandr({"--setmonitor", "right", "640/169x1024/271+640+0", "none"});
    ok_ = run("xrandr", {"--listmonitors"}).startsWith("Monitors: 2");
  }
  ~TwoMonitors() {
    removeRight();
    xrandr({"--delmonitor", "left"});
  }
  bool ok() const { return ok_; }
  void removeRight() { xrandr({"--delmonitor", "right"}); }

 private:
  static void xrandr(const QStringList& args) {
    QProcess p;
    p.start("xrandr", args);
    p.waitForFinished(20000);
  }
  bool ok_ = false;
};

// The clock opened on the right monitor, which is then removed: the window comes onto the left
// one, where at least its frame and 8 pixels show each way, and Save writes where it now is.
void removedMonitorBringsTheWindowBack() {
  TwoMonitors monitors;
  if (!monitors.ok()) GTEST_SKIP() << "needs xrandr and RandR monitors";
  QTemporaryDir config;
  writeProfile(config, "[UmbrixWin]\nX=700\nY=200\nW=560\nH=340\nShowTime=1\n");
  Clock clock(config.path());
  ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
  ASSERT_EQ(describe(clock.geometry()), describe({700, 200, 560, 340}));
  monitors.removeRight();
  constexpr int kReach = 2 * 4 + 8;  // the frame (4 pixels each side) and the grab margin
  const auto onLeft = [](const Geometry& g) {
    return std::min(g.x + g.w, 640) - std::max(g.x, 0) >= kReach &&
           std::min(g.y + g.h, 1024) - std::max(g.y, 0) >= kReach;
  };
  EXPECT_TRUE(waitFor([&] { return onLeft(clock.geometry()); }, 5)) << describe(clock.geometry());
  QThread::msleep(300);
  const Geometry g = clock.geometry();
  const QString saved = saveFromMenu(clock, config);
  EXPECT_TRUE(savedPlace(saved, g)) << "the window at " << describe(g) << ", saved:\n" << saved.toStdString();
}

}  // namespace

TEST(EndToEnd, AMonitorRemovedUnderTheWindowBringsItOntoAScreen) {
  removedMonitorBringsTheWindowBack();
}

TEST(UnderAWindowManager, AMonitorRemovedUnderTheWindowBringsItOntoAScreen) {
  if (qEnvironmentVariableIsEmpty("UMBRIX_E2E_WM"))
    GTEST_SKIP() << "needs a window manager (run_e2e.sh --wm)";
  removedMonitorBringsTheWindowBack();
}

// A logout from a desktop's session manager (XSMP), with the clock idle and with About open: the
// clock answers the save at once without asking the user anything, asks not to be started again
// at the next login (the autostart entry starts it; a restored copy would be a second clock, and
// Qt's restart command "-session ID" is no option of its), and ends with status 0 at Die,
// writing nothing.
TEST(EndToEnd, ALogoutEndsTheClockAtOnceAndItIsNotRestoredAtTheNextLogin) {
#if !defined(UMBRIX_E2E_XSMP)
  GTEST_SKIP() << "built without libSM's headers (libsm-dev)";
#else
  for (const bool about : {false, true}) {
    SCOPED_TRACE(about ? "About open" : "idle");
    SessionManager sm;
    ASSERT_EQ(sm.error(), "");
    QTemporaryDir config;
    // The session manager answers while the clock starts: Qt's connection to it waits for the reply.
    std::atomic<bool> started{false};
    std::thread serve([&] { sm.runUntil([&] { return started.load(); }, 60); });
    Clock clock(config.path(),
                {"SESSION_MANAGER=" + QString::fromStdString(sm.address()),
                 "ICEAUTHORITY=" + config.filePath("no-ICEauthority")},
                true);
    started = true;
    serve.join();
    ASSERT_FALSE(clock.window().isEmpty()) << "no window appeared";
    ASSERT_TRUE(sm.runUntil([&] { return !sm.clients().empty() && sm.clients()[0].registered; }, 10))
        << "the clock did not register with the session manager";
    if (about) {
      clock.menu(200, 100, {"Down", "Return"});
      ASSERT_TRUE(waitFor([&] { return clock.windows().size() == 2; })) << "About open";
    }
    QElapsedTimer logout;
    logout.start();
    sm.saveYourselfForLogout();
    EXPECT_TRUE(sm.runUntil([&] { return sm.clients()[0].saveDone; }, 5)) << "no SaveYourselfDone in 5 s";
    const SessionManager::Client& c = sm.clients()[0];
    EXPECT_TRUE(c.saveSucceeded);
    EXPECT_EQ(c.interactRequests, 0) << "the clock asked to interact with the user";
    EXPECT_EQ(c.restartStyleHint, SessionManager::kRestartNever)
        << "restart command: "
        << std::accumulate(c.restartCommand.begin(), c.restartCommand.end(), std::string(),
                           [](std::string all, const std::string& word) { return all + " " + word; });
    sm.die();
    EXPECT_TRUE(sm.runUntil([&] { return sm.clients()[0].closed; }, 5))
        << "the connection is open 5 s after Die";
    ASSERT_TRUE(clock.process().waitForFinished(5000)) << "the clock still runs after Die";
    EXPECT_LT(logout.elapsed(), 3000) << "ms from SaveYourself to the end";
    EXPECT_EQ(clock.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(clock.process().exitCode(), 0);
    EXPECT_FALSE(clock.errors().contains("umbrixwin")) << clock.errors().toStdString();
    const QStringList left =
        QDir(config.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << "left in the configuration folder: " << left.join(' ').toStdString();
  }
#endif
}
