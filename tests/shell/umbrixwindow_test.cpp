// The clock window, offscreen: where it opens, how it paints, the timer refusal at set-up, the
// tick, the popup menu, the right-button drag, Save, Exit and the About dialog.
#include "shell/umbrixwindow.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmaps/bitmaps.h"
#include "clockface/clockface.h"
#include "resources/resources.h"
#include "shell_app.h"
#include "shell_fixture.h"
#include "tests/framework/profile_access.h"

// Reads and sets the window's private fields.
struct TUmbrixWindowProbe {
  static std::int16_t& showTime(TUmbrixWindow& w) { return w.showTime; }
  static std::int16_t bandHeight(const TUmbrixWindow& w) { return w.bandHeight; }
  static std::int16_t& tickCount(TUmbrixWindow& w) { return w.tickCount_; }
  static std::int16_t dragging(const TUmbrixWindow& w) { return w.dragging; }
  static platform::RasterOp ropCode(const TUmbrixWindow& w) { return w.ropCode; }
  static const QImage& map(const TUmbrixWindow& w) { return w.mapBitmap->image(); }
};

namespace {

using Probe = TUmbrixWindowProbe;
using platform::Message;
using shelltest::clearProfile;
using shelltest::profileText;

// ---- Fixture ----------------------------------------------------------------------------------

// The time the tests' clock reads, seconds since 1970.
std::int64_t fakeNow = 1'700'000'000;
void readFakeClock(clockstate* s) {
  s->now = fakeNow;
}

struct Box {
  std::string text, title;
  std::uint32_t flags;
};
std::vector<Box> boxes;
int (*boxAnswer)() = [] { return platform::IDOK; };
int recordBox(std::string_view text, std::string_view title, std::uint32_t flags) {
  boxes.push_back({std::string(text), std::string(title), flags});
  return boxAnswer();
}

// The clock window, counting its drawing and its size messages, and telling when it is deleted.
class Window : public TUmbrixWindow {
 public:
  explicit Window(bool* deleted = nullptr) : TUmbrixWindow("UmbrixWin"), deleted_(deleted) {}
  ~Window() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  void DrawImage(platform::Surface& dc) override {
    ++images;
    // The current cursor, read by setting it and putting it back.
    cursorWhileMapDrawn = platform::SetCursor(platform::Cursor::Arrow);
    platform::SetCursor(cursorWhileMapDrawn);
    TUmbrixWindow::DrawImage(dc);
  }
  void DrawText(platform::Surface& dc) override {
    ++texts;
    TUmbrixWindow::DrawText(dc);
  }
  bool Dispatch(Message& msg) override {
    // The size messages the window posts itself carry a zero size; the window system's own
    // (as when a move shows the window) carry the client size.
    if (msg.message == platform::WM_SIZE && msg.lParam == 0) sizes.push_back(msg);
    return TUmbrixWindow::Dispatch(msg);
  }
  void tick() {
    Message m{platform::WM_TIMER, 1, 0};
    Dispatch(m);
  }
  void send(std::uint32_t message, int x, int y) {
    Message m{message, 0, platform::makeLParam(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y))};
    Dispatch(m);
  }
  void command(std::uint16_t id) {
    Message m{platform::WM_COMMAND, id, 0};
    Dispatch(m);
  }

  int images = 0, texts = 0;
  platform::Cursor cursorWhileMapDrawn = platform::Cursor::None;
  std::vector<Message> sizes;  // posted size messages

 private:
  bool* deleted_;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearProfile();
    fakeNow = 1'700'000'000;
    shelltesthooks::readClock = &readFakeClock;
    boxes.clear();
    boxAnswer = [] { return platform::IDOK; };
    platform::testhooks::messageBoxAnswer = &recordBox;
    platform::testhooks::menuChoice = nullptr;
    platform::testhooks::timerRefusals = 0;
    platform::testhooks::failBeginDefer = false;
    platform::testhooks::failDeferPos = false;
  }
  void TearDown() override {
    delete window_;
    window_ = nullptr;
    QApplication::processEvents();
    platform::testhooks::messageBoxAnswer = nullptr;
  }

  static bool create(Window& w) { return w.Create(); }

  // A created, hidden window from the current profile, with its drawing counts at zero.
  Window& open() {
    delete window_;
    window_ = new Window;
    EXPECT_TRUE(create(*window_));
    window_->images = window_->texts = 0;
    return *window_;
  }
  // Delivers the messages the window posted to itself.
  static void flushPosted() { QApplication::sendPostedEvents(); }

  static int frameX() {
    return platform::GetSystemMetrics(platform::Metric::FrameWidth) +
           platform::GetSystemMetrics(platform::Metric::DialogFrameWidth) - 1;
  }
  static int frameY() {
    return platform::GetSystemMetrics(platform::Metric::FrameHeight) +
           platform::GetSystemMetrics(platform::Metric::DialogFrameHeight) - 1;
  }
  static bool anyTopLevelShown() {
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) return true;
    return false;
  }

  Window* window_ = nullptr;
};

std::string describe(const platform::Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.width()) +
         " x " + std::to_string(r.height()) + ")";
}

// ---- Start-up, place and painting --------------------------------------------------------------

TEST_F(WindowTest, WithoutAProfileOpensAtTheDefaultPlace) {
  Window& w = open();
  const int band = Probe::bandHeight(w);
  EXPECT_EQ(band, platform::GetSystemMetrics(platform::Metric::MenuBarHeight) + 5);
  const platform::Rect want = {100, 100, 100 + 640 + 2 * frameX(), 100 + 320 + band + 2 * frameY()};
  EXPECT_EQ(describe(w.GetWindowRect()), describe(want));
  EXPECT_EQ(describe(w.GetClientRect()), describe({0, 0, 640, 320 + band}));
  EXPECT_EQ(Probe::showTime(w), 1);
  EXPECT_EQ(w.Attr.Style, platform::WS_POPUP | platform::WS_DLGFRAME | platform::WS_THICKFRAME);
  EXPECT_EQ(Probe::ropCode(w), platform::RasterOp::SrcCopy) << "offscreen display has millions of colours";
  EXPECT_STREQ(w.GetClassName(), "UmbrixWin");
  platform::WindowClass wc;
  w.GetWindowClass(wc);
  EXPECT_EQ(wc.iconName, nullptr);
  EXPECT_EQ(profileText(), "") << "nothing is written at start-up";
}

// What a hand-edited profile gives, and the mend that keeps a window reachable.
TEST_F(WindowTest, SavedPlaceIsReadOrReplacedByTheDefault) {
  const int defW = 640 + 2 * frameX();
  const std::vector<platform::Screen> screens = platform::GetScreens();
  ASSERT_EQ(screens.size(), 1u) << "the offscreen platform has one screen";
  const int availW = screens[0].available.width(), availH = screens[0].available.height();
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    int wantX, wantY, wantW;
  };
  const Case cases[] = {
      {"width not a number", "W", "abc", 100, 100, defW},
      {"position partly off the left", "X", "-20", -20, 100, defW},
      {"position beyond 16 bits", "X", "100000", 100, 100, defW},
      {"position off every screen", "X", "30000", 100, 100, defW},
      {"too narrow to grab", "W", "5", 100, 100, defW},
      {"a wider window", "W", "700", 100, 100, 700},
      {"wider than the screen", "W", "32767", 100, 100, availW},
  };
  for (const Case& c : cases) {
    clearProfile();
    ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", c.key, c.value));
    Window w;
    EXPECT_TRUE(w.Attr.X == c.wantX && w.Attr.Y == c.wantY && w.Attr.W == c.wantW)
        << c.name << ": want " << c.wantX << ", " << c.wantY << ", W " << c.wantW << "; got " << w.Attr.X
        << ", " << w.Attr.Y << ", W " << w.Attr.W;
  }
  clearProfile();
  ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "H", "99999"));
  Window w;
  EXPECT_EQ(w.Attr.H, 320 + Probe::bandHeight(w) + 2 * frameY()) << "height beyond 16 bits";
  // A size saved on a far larger screen opens no larger than this one leaves free.
  clearProfile();
  ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "W", "32767"));
  ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "H", "32767"));
  Window& huge = open();
  EXPECT_EQ(describe(huge.GetWindowRect()), describe({100, 100, 100 + availW, 100 + availH}));
}

// Rows of the client each drawing covers, at three sizes; Paint covers all of them.
TEST_F(WindowTest, PaintSharesTheClientBetweenMapAndBand) {
  struct Case {
    const char* name;
    int showTime;
    int heightFactor;
  };
  const Case cases[] = {{"default", 1, 1}, {"band hidden", 0, 1}, {"double height", 1, 2}};
  int band = 0;
  {
    Window probe;
    band = Probe::bandHeight(probe);
  }
  // Rows of the client that draw(dc) paints, all of them from the top or from the bottom.
  const auto rowsPainted = [](int clientH, const std::function<void(platform::Surface&)>& draw) {
    QImage client(640, clientH, QImage::Format_RGB32);
    client.fill(0xFF123456);
    platform::Surface dc(&client);
    draw(dc);
    int rows = 0;
    for (int y = 0; y < clientH; ++y) rows += client.pixel(0, y) != 0xFF123456 ? 1 : 0;
    return rows;
  };
  int defaultMap = 0, defaultBand = 0;
  for (const Case& c : cases) {
    clearProfile();
    const int clientH = (320 + band) * c.heightFactor;
    ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "H", std::to_string(clientH + 2 * frameY())));
    ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "ShowTime", std::to_string(c.showTime)));
    Window& w = open();
    ASSERT_EQ(w.GetClientRect().height(), clientH) << c.name;
    const int mapRows = rowsPainted(clientH, [&w](platform::Surface& dc) { w.DrawImage(dc); });
    const int bandRows = rowsPainted(clientH, [&w](platform::Surface& dc) { w.DrawText(dc); });
    EXPECT_EQ(rowsPainted(clientH, [&w](platform::Surface& dc) { w.Paint(dc); }), clientH) << c.name;
    EXPECT_EQ(mapRows + bandRows, clientH) << c.name << ": map and band share the client";
    EXPECT_EQ(bandRows, c.showTime ? clockface::bandOnScreen(band, clientH) : 0) << c.name;
    if (c.heightFactor == 1 && c.showTime) {
      defaultMap = mapRows;
      defaultBand = bandRows;
      EXPECT_EQ(bandRows, band) << c.name << ": band at its own height";
    }
    if (c.heightFactor == 2) {
      EXPECT_EQ(mapRows, 2 * defaultMap) << c.name << ": map rows doubled";
      EXPECT_EQ(bandRows, 2 * defaultBand) << c.name << ": band rows doubled";
    }
  }
}

TEST_F(WindowTest, MapShowsTheCoastlinesUnshadedUntilTheFirstTick) {
  Window& w = open();
  const QImage& map = Probe::map(w);
  int wrong = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool coast = ((large_map_bits[80 * y + x / 8] >> (x % 8)) & 1) != 0;
      wrong += (map.pixelIndex(x, y) == 1) != coast ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the coastline bitmap";
  ASSERT_NE(Current, nullptr);
  EXPECT_EQ(Current->drawnCol, -1) << "no shading drawn before the first tick";
}

// ---- Timer refusal at set-up ---------------------------------------------------------------------

TEST_F(WindowTest, RefusedTimerIsAskedAboutUntilRetrySucceeds) {
  platform::testhooks::timerRefusals = 2;
  static bool shownWhileAsking;
  shownWhileAsking = false;
  boxAnswer = [] {
    shownWhileAsking = shownWhileAsking || anyTopLevelShown();
    return platform::IDRETRY;
  };
  Window& w = open();
  EXPECT_TRUE(w.exists());
  ASSERT_EQ(boxes.size(), 2u) << "one question per refusal";
  for (const Box& b : boxes) {
    EXPECT_EQ(b.text, "FAILURE:  No timers available");
    EXPECT_EQ(b.title, "UmbrixWin");
    EXPECT_EQ(b.flags, platform::MB_ICONEXCLAMATION | platform::MB_RETRYCANCEL);
  }
  EXPECT_FALSE(shownWhileAsking) << "the window stays invisible while the box asks";
}

TEST_F(WindowTest, CancelAtTheRefusedTimerAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::testhooks::timerRefusals = 1;
        boxAnswer = [] { return platform::IDCANCEL; };
        Window w;
        w.Create();
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// ---- The tick -------------------------------------------------------------------------------------

// Tick 1 updates the shading (with the hourglass showing), ticks 2-100 only the band and only
// when the second changed, tick 101 the shading again.
TEST_F(WindowTest, TickUpdatesTheBandEachSecondAndTheMapEveryHundredTicks) {
  Window& w = open();
  fakeNow += 1;
  w.tick();
  EXPECT_EQ(w.images, 1) << "first tick: map";
  EXPECT_EQ(w.texts, 1) << "first tick: band, the second changed";
  EXPECT_GE(Current->drawnCol, 0) << "first tick: shading drawn";
  EXPECT_EQ(w.cursorWhileMapDrawn, platform::Cursor::Hourglass);
  EXPECT_EQ(platform::SetCursor(platform::Cursor::Arrow), platform::Cursor::Arrow) << "cursor restored";

  w.images = w.texts = 0;
  int secondsChanged = 0;
  for (int tick = 2; tick <= 100; ++tick) {
    if (tick % 10 == 0) {  // a new second every tenth tick
      fakeNow += 1;
      ++secondsChanged;
    }
    w.tick();
  }
  EXPECT_EQ(w.images, 0) << "ticks 2-100: no map";
  EXPECT_EQ(w.texts, secondsChanged) << "ticks 2-100: band only when the second changed";
  w.tick();
  EXPECT_EQ(w.images, 1) << "tick 101: map";
  EXPECT_EQ(w.tickCount(), 101);
}

// From the last map update before the wrap (count 32700) to the next (count -32700).
TEST_F(WindowTest, TickCounterWrapsWithOneLongInterval) {
  Window& w = open();
  Probe::tickCount(w) = 32700;
  w.tick();
  ASSERT_EQ(w.images, 1);
  int ticks = 0;
  do {
    ++ticks;
    w.tick();
  } while (w.images == 1 && ticks < 1000);
  EXPECT_EQ(ticks, 136);
  EXPECT_EQ(w.tickCount(), -32699);

  Probe::tickCount(w) = 32767;
  w.tick();
  EXPECT_EQ(w.tickCount(), -32768);
}

// ---- Popup menu, Show/Hide Time -------------------------------------------------------------------

TEST_F(WindowTest, LeftPressOffersTheFourCommandsAtTheClickPoint) {
  Window& w = open();
  static std::vector<platform::PopupMenu::Item> items;
  static platform::Point at;
  static std::uint16_t choice;
  platform::testhooks::menuChoice = [](const platform::PopupMenu& m, platform::Point p) {
    items = m.items();
    at = p;
    return choice;
  };
  struct Case {
    const char* name;
    std::uint16_t choice;  // what the user picks
    const char* second;    // the second item's text
    std::int16_t showTimeAfter;
    bool repainted;  // the client area is painted anew at once
  };
  const Case cases[] = {
      {"band shown, hide it", CM_SHOWTIME, "Hide Time", 0, true},
      {"band hidden, dismiss", 0, "Show Time", 0, false},
      {"band hidden, show it", CM_SHOWTIME, "Show Time", 1, true},
  };
  // Grey pixels in the client's bottom row: the band's, or none where the map lies.
  const auto greyAtTheBottom = [&w] {
    const std::unique_ptr<platform::Surface> dc = w.GetDC();
    const QImage& client = *dc->target();
    int grey = 0;
    for (int x = 0; x < client.width(); ++x)
      grey += client.pixel(x, client.height() - 3) == 0xFFC0C0C0 ? 1 : 0;
    return grey;
  };
  w.tick();
  {
    const std::unique_ptr<platform::Surface> dc = w.GetDC();
    w.Paint(*dc);
  }
  for (const Case& c : cases) {
    choice = c.choice;
    const int greyBefore = greyAtTheBottom();
    w.images = w.texts = 0;
    w.send(platform::WM_LBUTTONDOWN, 30, 40);
    ASSERT_EQ(items.size(), 4u) << c.name;
    const std::vector<std::pair<std::uint16_t, std::string>> want = {
        {CM_ABOUT, "About"}, {CM_SHOWTIME, c.second}, {CM_SAVE, "Save"}, {CM_EXIT, "Exit"}};
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(items[i].command, want[i].first) << c.name << ": item " << i + 1;
      EXPECT_EQ(items[i].text, want[i].second) << c.name << ": item " << i + 1;
    }
    const platform::Point screen = w.ClientToScreen({30, 40});
    EXPECT_TRUE(at.x == screen.x && at.y == screen.y) << c.name << ": menu at the click point";
    EXPECT_EQ(Probe::showTime(w), c.showTimeAfter) << c.name;
    EXPECT_EQ(w.images, c.repainted ? 1 : 0) << c.name << ": map repainted";
    const int greyAfter = greyAtTheBottom();
    if (!c.repainted) {
      EXPECT_EQ(greyAfter, greyBefore) << c.name;
    } else if (c.showTimeAfter == 0) {
      EXPECT_EQ(greyAfter, 0) << c.name << ": the map covers the band's rows at once";
    } else {
      EXPECT_GT(greyAfter, 320) << c.name << ": the band is back at once";
    }
  }
}

// ---- Keyboard and assistive technology ------------------------------------------------------

// The widget behind the window, as the window system and assistive technology see it.
QWidget* widgetOf(const TUmbrixWindow& w) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowTitle() == "UmbrixWin" &&
        top->geometry().x() == w.GetWindowRect().left)
      return top;
  return nullptr;
}

// F10 (with or without Shift) and the Menu key open the menu at the client area's top left;
// other keys and F10 with Ctrl or Alt do not.
TEST_F(WindowTest, F10ShiftF10AndTheMenuKeyOpenTheMenuAtTheTopLeft) {
  Window& w = open();
  w.Show(platform::SW_SHOWNORMAL);
  QWidget* widget = widgetOf(w);
  ASSERT_NE(widget, nullptr);
  static int opened;
  static platform::Point at;
  platform::testhooks::menuChoice = [](const platform::PopupMenu&, platform::Point p) -> std::uint16_t {
    ++opened;
    at = p;
    return 0;
  };
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  const Case cases[] = {
      {"F10", Qt::Key_F10, Qt::NoModifier, true},       {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
      {"Menu", Qt::Key_Menu, Qt::NoModifier, true},     {"Ctrl+F10", Qt::Key_F10, Qt::ControlModifier, false},
      {"Alt+F10", Qt::Key_F10, Qt::AltModifier, false}, {"F9", Qt::Key_F9, Qt::NoModifier, false},
      {"M", Qt::Key_M, Qt::NoModifier, false},
  };
  const platform::Point topLeft = w.ClientToScreen({0, 0});
  for (const Case& c : cases) {
    opened = 0;
    at = {-1, -1};
    QTest::keyClick(widget, c.key, c.modifiers);
    EXPECT_EQ(opened, c.opens ? 1 : 0) << c.name;
    if (c.opens) {
      EXPECT_TRUE(at.x == topLeft.x && at.y == topLeft.y) << c.name << ": at " << at.x << ", " << at.y;
    }
  }
}

// The real menu, opened from the keyboard: underlined letters, read by a screen reader through
// Qt's accessibility interface (its items' names, and the item the arrow keys reach), closed
// by Escape without a command, and an item chosen by its letter. (Offscreen no screen reader
// listens, so the announcements themselves are not seen here.)
TEST_F(WindowTest, KeyboardMenuHasMnemonicsIsAccessibleAndEscapeCloses) {
  Window& w = open();
  w.Show(platform::SW_SHOWNORMAL);
  QWidget* widget = widgetOf(w);
  ASSERT_NE(widget, nullptr);
  struct Seen {
    QMenu* menu = nullptr;
    QStringList texts, accessibleNames;
    QAccessible::Role role = QAccessible::NoRole;
    QString focusedName;  // the item a screen reader finds focused after Down
    QPoint at;
  };
  static Seen seen;
  static Qt::Key closeWith;
  const auto inspectAndClose = [] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (m == nullptr) return;
    seen.menu = m;
    seen.at = m->pos();
    for (QAction* a : m->actions()) seen.texts << a->text();
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(m);
    if (menu == nullptr) return;
    seen.role = menu->role();
    for (int i = 0; i < menu->childCount(); ++i)
      seen.accessibleNames << menu->child(i)->text(QAccessible::Name);
    QTest::keyClick(m, Qt::Key_Down);
    for (int i = 0; i < menu->childCount(); ++i)
      if (menu->child(i)->state().focused) seen.focusedName = menu->child(i)->text(QAccessible::Name);
    QTest::keyClick(m, closeWith);
  };

  seen = {};
  closeWith = Qt::Key_Escape;
  QTimer::singleShot(50, inspectAndClose);
  QTest::keyClick(widget, Qt::Key_F10);  // returns when the menu has closed
  EXPECT_EQ(seen.texts, (QStringList{"&About", "Hide &Time", "&Save", "E&xit"}));
  EXPECT_EQ(seen.role, QAccessible::PopupMenu);
  EXPECT_EQ(seen.accessibleNames, (QStringList{"About", "Hide Time", "Save", "Exit"}));
  EXPECT_EQ(seen.focusedName, "About") << "the item Down reaches";
  const platform::Point topLeft = w.ClientToScreen({0, 0});
  EXPECT_EQ(seen.at, QPoint(topLeft.x, topLeft.y));
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "Escape closes the menu";
  EXPECT_EQ(Probe::showTime(w), 1) << "Escape chooses nothing";

  seen = {};
  closeWith = Qt::Key_T;
  QTimer::singleShot(50, inspectAndClose);
  QTest::keyClick(widget, Qt::Key_Menu);
  EXPECT_EQ(Probe::showTime(w), 0) << "T chose Hide Time";
  seen = {};
  QTimer::singleShot(50, inspectAndClose);
  QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(seen.texts.value(1), "Show &Time");
  EXPECT_EQ(Probe::showTime(w), 1) << "T chose Show Time";
}

// A screen reader finds the window by its name and reads the band's line as its description,
// changed each second (whether the band is shown or not) and only then.
TEST_F(WindowTest, AssistiveTechnologyReadsTheTimeLineEachSecond) {
  Window& w = open();
  w.Show(platform::SW_SHOWNORMAL);
  QWidget* widget = widgetOf(w);
  ASSERT_NE(widget, nullptr);
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(widget);
  ASSERT_NE(window, nullptr);

  struct Case {
    const char* name;
    std::int64_t advance;  // seconds the clock moves on before the tick
    bool showTime;
    const char* utc;  // what the description says of UTC
  };
  const Case cases[] = {
      {"first tick", 0, true, "22:13:20 UTC"},
      {"same second", 0, true, "22:13:20 UTC"},
      {"next second", 1, true, "22:13:21 UTC"},
      {"band hidden, a minute on", 60, false, "22:14:21 UTC"},
  };
  fakeNow = 1'700'000'000;
  for (const Case& c : cases) {
    fakeNow += c.advance;
    Probe::showTime(w) = c.showTime ? 1 : 0;
    w.tick();
    EXPECT_EQ(window->text(QAccessible::Name).toStdString(), "UmbrixWin") << c.name;
    clockstate s{};
    s.now = fakeNow;
    const std::string description = window->text(QAccessible::Description).toStdString();
    EXPECT_EQ(description, clockface::bandText(&s)) << c.name;
    EXPECT_NE(description.find(c.utc), std::string::npos) << c.name << ": " << description;
  }
}

// What a window on the screen shows anew: at a new second the band's rows alone, at the same
// second nothing, at Hide Time the whole client; after the map update the pointer over the
// window is the arrow again.
TEST_F(WindowTest, WhatIsDrawnIsShownAtOnceAndTheMapUpdateGivesTheArrowBack) {
  Window& w = open();
  w.Show(platform::SW_SHOWNORMAL);
  QWidget* widget = widgetOf(w);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
  w.tick();  // the first tick updates the map, with the hourglass showing meanwhile
  QApplication::processEvents();
  EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor) << "the window's own cursor after the map update";

  struct PaintLog : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } log;
  widget->installEventFilter(&log);
  const int band = Probe::bandHeight(w);
  const QPoint bandMiddle(frameX() + 320, frameY() + 320 + band / 2),
      mapMiddle(frameX() + 320, frameY() + 160);
  w.tick();
  QApplication::processEvents();
  EXPECT_TRUE(log.painted.isEmpty()) << "the same second shows nothing anew";
  fakeNow += 1;
  w.tick();
  QApplication::processEvents();
  EXPECT_TRUE(log.painted.contains(bandMiddle)) << "the new second is shown";
  EXPECT_FALSE(log.painted.contains(mapMiddle)) << "the map is not shown again for it";
  log.painted = {};
  w.command(CM_SHOWTIME);  // Hide Time: the map is drawn over the band's rows and shown at once
  QApplication::processEvents();
  EXPECT_TRUE(log.painted.contains(bandMiddle) && log.painted.contains(mapMiddle)) << "Hide Time";
  widget->removeEventFilter(&log);
}

// ---- The right-button drag -----------------------------------------------------------------------

TEST_F(WindowTest, RightDragMovesTheWindowByThePointersTravel) {
  Window& w = open();
  const platform::Rect start = w.GetWindowRect();
  w.send(platform::WM_RBUTTONDOWN, 50, 60);
  EXPECT_EQ(Probe::dragging(w), 1);
  w.send(platform::WM_MOUSEMOVE, 50 + 30, 60 - 20);  // client point before the window follows
  w.send(platform::WM_MOUSEMOVE, 50 + 5, 60 + 7);    // relative to the moved window
  w.send(platform::WM_RBUTTONUP, 55, 67);
  flushPosted();
  const platform::Rect end = w.GetWindowRect();
  EXPECT_EQ(describe(end), describe({start.left + 35, start.top - 13, start.right + 35, start.bottom - 13}));
  EXPECT_EQ(Probe::dragging(w), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(w.sizes.size(), 3u) << "one size message after each move";
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "capture released";
}

TEST_F(WindowTest, DragThatEndsWithoutMovingStillMakesOneFinalMove) {
  Window& w = open();
  const platform::Rect start = w.GetWindowRect();
  EXPECT_FALSE(anyTopLevelShown());
  w.send(platform::WM_RBUTTONDOWN, 50, 60);
  w.send(platform::WM_RBUTTONUP, 50, 60);
  flushPosted();
  EXPECT_EQ(describe(w.GetWindowRect()), describe(start));
  ASSERT_EQ(w.sizes.size(), 1u) << "one size message";
  EXPECT_EQ(w.sizes[0].wParam, platform::SIZE_RESTORED);
  EXPECT_EQ(w.sizes[0].lParam, 0) << "zero size";
  EXPECT_TRUE(anyTopLevelShown()) << "the final move shows the window";

  // The final move is one move: with positioning failing it shows exactly one box.
  platform::testhooks::failDeferPos = true;
  w.send(platform::WM_RBUTTONDOWN, 50, 60);
  w.send(platform::WM_RBUTTONUP, 50, 60);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(WindowTest, ReleaseWithoutPressDoesNothing) {
  Window& w = open();
  const platform::Rect start = w.GetWindowRect();
  platform::testhooks::failBeginDefer = true;  // any move would show a box
  w.send(platform::WM_MOUSEMOVE, 90, 90);
  w.send(platform::WM_RBUTTONUP, 90, 90);
  flushPosted();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(w.sizes.empty());
  EXPECT_EQ(describe(w.GetWindowRect()), describe(start));
}

// A failed move shows its box and leaves the window; the drag goes on from where the pointer
// is, so the next move carries only the pointer's travel since.
TEST_F(WindowTest, FailedPositioningShowsItsBoxAndLeavesTheWindow) {
  struct Case {
    const char* name;
    bool* hook;
    const char* text;
  };
  const Case cases[] = {{"begin fails", &platform::testhooks::failBeginDefer, "BeginDeferPos failed"},
                        {"defer fails", &platform::testhooks::failDeferPos, "DeferPos failed"}};
  for (const Case& c : cases) {
    Window& w = open();
    boxes.clear();
    const platform::Rect start = w.GetWindowRect();
    w.send(platform::WM_RBUTTONDOWN, 50, 60);
    *c.hook = true;
    w.send(platform::WM_MOUSEMOVE, 65, 85);
    flushPosted();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, c.text) << c.name;
    EXPECT_EQ(boxes[0].title, "UmbrixWin") << c.name;
    EXPECT_EQ(boxes[0].flags, platform::MB_ICONSTOP | platform::MB_OK) << c.name;
    EXPECT_EQ(describe(w.GetWindowRect()), describe(start)) << c.name << ": window left where it was";
    EXPECT_TRUE(w.sizes.empty()) << c.name << ": no size message";

    *c.hook = false;
    w.send(platform::WM_MOUSEMOVE, 70, 90);
    w.send(platform::WM_RBUTTONUP, 70, 90);
    flushPosted();
    EXPECT_EQ(describe(w.GetWindowRect()),
              describe({start.left + 5, start.top + 5, start.right + 5, start.bottom + 5}))
        << c.name << ": the drag goes on";
  }
}

// A change of the screens (one unplugged) brings a window left on no screen back to the default
// place, and leaves one still on a screen where it is.
TEST_F(WindowTest, ADisplayChangeBringsAWindowOnNoScreenBack) {
  struct Case {
    const char* name;
    int x, y;          // where the window is when the screens change
    int wantX, wantY;  // where it is afterwards
  };
  const Case cases[] = {
      {"still on the screen", 150, 120, 150, 120},
      {"right of every screen", 5000, 100, 100, 100},
      {"below every screen", 100, 5000, 100, 100},
  };
  for (const Case& c : cases) {
    Window& w = open();
    w.Show(platform::SW_SHOWNORMAL);
    platform::DeferBatch* batch = platform::BeginDeferWindowPos(1);
    batch = platform::DeferWindowPos(batch, &w, c.x, c.y, 0, 0, platform::SWP_NOSIZE);
    ASSERT_TRUE(platform::EndDeferWindowPos(batch)) << c.name;
    QApplication::processEvents();
    ASSERT_EQ(w.GetWindowRect().left, c.x) << c.name;
    w.send(platform::WM_DISPLAYCHANGE, 0, 0);
    QApplication::processEvents();
    const platform::Rect r = w.GetWindowRect();
    EXPECT_TRUE(r.left == c.wantX && r.top == c.wantY) << c.name << ": at " << r.left << ", " << r.top;
  }
}

// ---- Save and Exit ------------------------------------------------------------------------------

TEST_F(WindowTest, SaveWritesAllFiveKeysAndARestartReopensThere) {
  Window& w = open();
  w.Show(platform::SW_SHOWNORMAL);
  QApplication::processEvents();
  w.command(CM_SAVE);
  const platform::Rect r = w.GetWindowRect();
  EXPECT_EQ(profileText(), "[UmbrixWin]\nX=100\nY=100\nW=" + std::to_string(r.width()) +
                               "\nH=" + std::to_string(r.height()) + "\nShowTime=1\n")
      << "unchanged keys are written too, in this order";

  w.send(platform::WM_RBUTTONDOWN, 10, 10);
  w.send(platform::WM_MOUSEMOVE, 10 - 150, 10 + 40);  // partly off the left of the screen
  w.send(platform::WM_RBUTTONUP, 10 - 150, 10 + 40);
  QApplication::processEvents();
  w.command(CM_SHOWTIME);
  w.command(CM_SAVE);
  const platform::Rect saved = w.GetWindowRect();
  EXPECT_NE(profileText().find("X=-50"), std::string::npos) << profileText();

  Window& again = open();
  EXPECT_EQ(describe(again.GetWindowRect()), describe(saved));
  EXPECT_EQ(Probe::showTime(again), 0);
  EXPECT_TRUE(boxes.empty()) << "a save that worked says nothing";
}

// A profile that cannot be used (here a folder stands where the file should be) is told once on
// standard error at start, the window opens at the default place, and Save says in one stop box
// why it wrote nothing.
TEST_F(WindowTest, AnUnusableProfileIsToldAtStartAndSaveSaysWhy) {
  std::filesystem::create_directories(platform::ProfilePath());
  testing::internal::CaptureStderr();
  Window& w = open();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(told, "umbrixwin: ignoring the profile " + platform::ProfilePath() + ": not a regular file\n");
  EXPECT_EQ(w.Attr.X, 100);
  w.command(CM_SAVE);
  EXPECT_TRUE(std::filesystem::is_directory(platform::ProfilePath())) << "not replaced";
  std::filesystem::remove_all(platform::ProfilePath());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "The settings could not be saved to " + platform::ProfilePath() + ": not a regular file.");
  EXPECT_EQ(boxes[0].title, "UmbrixWin");
  EXPECT_EQ(boxes[0].flags, platform::MB_ICONSTOP | platform::MB_OK);
}

// With no home folder (no HOME, no XDG_CONFIG_HOME, and a user the password database does not
// know, as a container's) there is no profile: the start line and Save's box say what to set,
// and name no empty path. Run as root, the window is made and saved as user 54321.
TEST_F(WindowTest, NoHomeFolderIsToldAtStartAndSaveSaysWhatToSet) {
  if (::geteuid() != 0 || ::getpwuid(54321) != nullptr)
    GTEST_SKIP() << "needs root and a user id the password database does not know";
  struct AsUnknownUser {
    std::optional<std::string> home, xdg;
    AsUnknownUser() {
      for (auto [name, saved] : {std::pair{"HOME", &home}, std::pair{"XDG_CONFIG_HOME", &xdg}}) {
        if (const char* v = std::getenv(name)) *saved = v;
        ::unsetenv(name);
      }
      EXPECT_EQ(::seteuid(54321), 0);
    }
    ~AsUnknownUser() {
      EXPECT_EQ(::seteuid(0), 0);
      if (home) ::setenv("HOME", home->c_str(), 1);
      if (xdg) ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
    }
  };
  std::string told;
  {
    const AsUnknownUser unknown;
    ASSERT_EQ(platform::ProfilePath(), "");
    testing::internal::CaptureStderr();
    Window& w = open();
    told = testing::internal::GetCapturedStderr();
    w.command(CM_SAVE);
  }
  EXPECT_EQ(told, "umbrixwin: no profile to read: no home folder (set HOME or XDG_CONFIG_HOME)\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The settings could not be saved: no home folder (set HOME or XDG_CONFIG_HOME).");
}

// Exit and the system's close request both close the window and write nothing.
TEST_F(WindowTest, ExitAndCloseRequestWriteNothing) {
  struct Case {
    const char* name;
    platform::Message msg;
  };
  const Case cases[] = {{"Exit", {platform::WM_COMMAND, CM_EXIT, 0}},
                        {"close request", {platform::WM_CLOSE, 0, 0}}};
  for (const Case& c : cases) {
    clearProfile();
    ASSERT_TRUE(profiletest::WriteProfileString("UmbrixWin", "X", "200"));
    const std::string before = profileText();
    bool deleted = false;
    auto* w = new Window(&deleted);
    ASSERT_TRUE(create(*w));
    w->Show(platform::SW_SHOWNORMAL);
    w->send(platform::WM_RBUTTONDOWN, 10, 10);
    w->send(platform::WM_MOUSEMOVE, 40, 40);
    w->send(platform::WM_RBUTTONUP, 40, 40);
    platform::Message m = c.msg;
    w->Dispatch(m);
    QApplication::processEvents();
    EXPECT_TRUE(deleted) << c.name << ": window object deleted";
    if (!deleted) delete w;
    EXPECT_EQ(profileText(), before) << c.name;
    EXPECT_EQ(Window().Attr.X, 200) << c.name << ": reopens at the saved place";
  }
}

// ---- About --------------------------------------------------------------------------------------

// While the dialog is open the window ticks on but takes no mouse input: a left click on it
// opens no menu (the same click does once the dialog is closed).
TEST_F(WindowTest, AboutClosesOnEnterEscapeAndOkayAndTicksGoOn) {
  shelltesthooks::readClock = &updTime;
  static int menus;
  platform::testhooks::menuChoice = [](const platform::PopupMenu&, platform::Point) -> std::uint16_t {
    ++menus;
    return 0;
  };
  // A left click on the window as the window system delivers it (modal blocking applies).
  static const auto clickWindow = [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top != QApplication::activeModalWidget() && top->windowHandle() != nullptr)
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, QPoint(100, 100));
  };
  struct Case {
    const char* name;
    std::function<void(QWidget*)> close;
  };
  const Case cases[] = {
      {"Enter", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }},
      {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"Okay",
       [](QWidget* d) {
         for (QPushButton* b : d->findChildren<QPushButton*>())
           if (b->text() == "Okay") QTest::mouseClick(b, Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    Window& w = open();
    w.Show(platform::SW_SHOWNORMAL);
    static int ticksWhileOpen, menusWhileOpen;
    static bool found;
    ticksWhileOpen = menusWhileOpen = -1;
    found = false;
    menus = 0;
    const std::int16_t before = w.tickCount();
    const Case* current = &c;
    static bool forced;
    forced = false;
    QTimer::singleShot(350, [&w, current, before] {
      QWidget* dialog = QApplication::activeModalWidget();
      found = dialog != nullptr;
      ticksWhileOpen = w.tickCount() - before;
      clickWindow();
      menusWhileOpen = menus;
      if (dialog != nullptr) current->close(dialog);
    });
    // Should the way under test not close it, closes it anyway so that the test can end.
    QTimer::singleShot(3000, [] {
      if (QWidget* dialog = QApplication::activeModalWidget(); dialog != nullptr) {
        forced = true;
        dialog->close();
      }
    });
    w.command(CM_ABOUT);  // returns when the dialog has closed
    EXPECT_TRUE(found) << c.name << ": dialog open";
    EXPECT_FALSE(forced) << c.name << ": did not close the dialog";
    EXPECT_GE(ticksWhileOpen, 2) << c.name << ": ticks while open";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    EXPECT_EQ(menusWhileOpen, 0) << c.name << ": a click reached the window while the dialog was open";
    clickWindow();
    EXPECT_EQ(menus, 1) << c.name << ": the click reaches the window once the dialog is closed";
  }
}

}  // namespace
