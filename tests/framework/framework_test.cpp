// The window framework over Qt, offscreen: dispatch, geometry, the class registry, the
// application's life cycle, timers, mouse messages, deferred positioning, menus, boxes.
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/window_p.h"

using namespace platform;

namespace {

// Kept at namespace scope because both QApplication and the TApplication objects built below are
// given them, and QApplication refers to them for its whole life.
int qtArgc = 1;
char qtName[] = "framework_test";
char* qtArgv[] = {qtName, nullptr};

// The static local creates the application on the first call and does nothing later. The fixture
// and the plain test at the end both call it, so either can run alone or first.
void ensureApp() {
  static QApplication* app = new QApplication(qtArgc, qtArgv);
  (void)app;
}

// Runs the event loop until done() holds or 3 s pass; false on timeout.
template <class F>
bool pumpUntil(F done) {
  QElapsedTimer t;
  t.start();
  // The condition is tested before any event is handled, so one that already holds returns true
  // without running the loop, and nothing posted is delivered as a side effect.
  while (!done()) {
    if (t.elapsed() > 3000) return false;
    // A round lasts at most about 20 ms, so a steady stream of events cannot keep the condition
    // and the time limit from being checked.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// What probe windows saw, kept outside them so that it outlives a closed window.
struct Journal {
  // Copies taken on entry to Dispatch, before any handler has run, so messages without a handler
  // are listed too.
  std::vector<Message> messages;
  // What the handlers and Paint did, in order; several tests look at the last entry only, as Paint
  // may add entries at any time.
  std::vector<std::string> calls;
  std::map<std::string, int> classRequests;  // GetWindowClass calls per class name
  // The three flags start at the opposite of what the tests expect, so a hook that did not run
  // shows up as a failure and not as a pass.
  bool visibleInSetup = true;
  bool existedInSetup = false;
  bool existedInDestructor = true;
  int destroyed = 0;
};
// Shared by all probe windows and replaced by the fixture before each test, so counts start from
// zero but add up over the windows of one test.
Journal journal;

class Probe : public TWindow {
 public:
  explicit Probe(std::string className = "Probe",
                 std::uint32_t style = WS_POPUP | WS_DLGFRAME | WS_THICKFRAME)
      : TWindow("Probe"), className_(std::move(className)) {
    // Many tests below use this place and size, (40, 30) and 300 x 200, as literals, down to
    // single frame pixels; changing them means reworking those numbers.
    Attr.Style = style;
    Attr.X = 40;
    Attr.Y = 30;
    Attr.W = 300;
    Attr.H = 200;
  }
  // Notes whether the window still exists before the base destructor runs. A window closed by the
  // framework should be gone by then; one deleted directly by a test may still be there.
  ~Probe() override {
    journal.existedInDestructor = exists();
    ++journal.destroyed;
  }

  const char* GetClassName() override { return className_.c_str(); }
  void GetWindowClass(WindowClass& wc) override {
    // The base fills the structure first, then the background is replaced; the other way round the
    // base could overwrite the green.
    TWindow::GetWindowClass(wc);
    wc.background = 0x00FF00;  // green: visible where Paint leaves the client area alone
    // Counted per class name, which shows whether a second window of the same class asks for the
    // class again.
    ++journal.classRequests[className_];
  }
  void SetupWindow() override {
    journal.existedInSetup = exists();
    journal.visibleInSetup = impl()->isVisible();
  }
  // Paints a small red square and leaves the rest alone, so a grab of the window shows red at the
  // client origin and the green class background elsewhere. The size it records is that of the
  // surface.
  void Paint(Surface& dc) override {
    journal.calls.push_back("Paint " + std::to_string(dc.width()) + "x" + std::to_string(dc.height()));
    const Brush red{kRed};
    dc.selectBrush(&red);
    dc.rectangle(0, 0, 10, 10);
  }
  bool CanClose() override { return canClose; }
  bool Dispatch(Message& m) override {
    journal.messages.push_back(m);
    // The table has the first say; a message without a row goes on to the base class, which keeps
    // the default handling of sizes, moves and closing working.
    if (dispatchFrom<Probe>(kTable, this, m)) return true;
    return TWindow::Dispatch(m);
  }

  void onTimer(Message&) { journal.calls.push_back("timer"); }
  // Closes the window from inside one of its own handlers and then reads title(). That works only
  // while deletion waits for the handler to return, which is the rule the closing test checks.
  void onExit(Message&) {
    CloseWindow();
    // Still alive: the object goes when this handler returns.
    journal.calls.push_back("after close, title " + title());
  }
  void onShow(Message&) { journal.calls.push_back("command 111"); }

  // The answer CanClose gives; a test sets it to false to refuse a close request.
  bool canClose = true;

 private:
  // Message rows are matched by message number and Command rows by the command number in wParam,
  // so 111 and 199 are reached through WM_COMMAND.
  static constexpr Response<Probe> kTable[] = {
      {Response<Probe>::Message, WM_TIMER, &Probe::onTimer},
      {Response<Probe>::Command, 111, &Probe::onShow},
      {Response<Probe>::Command, 199, &Probe::onExit},
  };
  std::string className_;
};

int count(std::uint32_t id) {
  int n = 0;
  for (const Message& m : journal.messages) n += m.message == id ? 1 : 0;
  return n;
}

class Framework : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    // The journal and the hooks are global, so each test starts by putting them back; a hook left
    // set would make later timers, batches, boxes or menus behave as the last test asked.
    journal = Journal{};
    testhooks::timerRefusals = 0;
    testhooks::failBeginDefer = false;
    testhooks::failDeferPos = false;
    testhooks::messageBoxAnswer = nullptr;
    testhooks::menuChoice = nullptr;
  }
  void TearDown() override {
    // Deletes whatever the tests did not forget, then handles pending events so that leftovers of
    // these windows do not run into the next test's journal.
    for (Probe* p : made_) delete p;
    made_.clear();
    QCoreApplication::processEvents();
  }
  // A created window the fixture deletes unless the test closes it (then call forget).
  Probe* make(std::string className = "Probe") {
    auto* p = new Probe(std::move(className));
    EXPECT_TRUE(p->Create());
    // Listed even when Create failed, so the object is freed either way.
    made_.push_back(p);
    return p;
  }
  Probe* shown(std::string className = "Probe") {
    Probe* p = make(std::move(className));
    p->Show(SW_SHOWNORMAL);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(p->impl()));
    return p;
  }
  // Takes the window off the list without deleting it. It has to be called for a window that
  // closes itself or that the test deletes; otherwise TearDown would delete it a second time.
  void forget(Probe* p) { std::erase(made_, p); }

  std::vector<Probe*> made_;
};

// ---- Messages and the response table ------------------------------------------------------

TEST(Messages, LParamCarriesSigned16BitHalves) {
  // The pairs cover zero, mixed signs and both ends of the 16-bit range. A half read back as
  // unsigned would turn -20 into 65516, and a sign spilling over from the low half would upset the
  // high one.
  const struct {
    std::int16_t x, y;
  } cases[] = {{0, 0}, {5, 7}, {-20, 3}, {3, -20}, {-1, -1}, {32767, -32768}, {-32768, 32767}};
  for (const auto& c : cases) {
    Message m{WM_MOUSEMOVE, 0, makeLParam(c.x, c.y)};
    EXPECT_EQ(m.point().x, c.x) << "case (" << c.x << ", " << c.y << ") got x " << m.point().x;
    EXPECT_EQ(m.point().y, c.y) << "case (" << c.x << ", " << c.y << ") got y " << m.point().y;
  }
}

// A plain struct with no window base: dispatchFrom needs only a matching table and an object to
// call the handler on.
struct TableWindow {
  std::string hit;
  void onTimer(Message&) { hit = "timer"; }
  void onMove(Message&) { hit = "mousemove"; }
  void onAbout(Message&) { hit = "about"; }
  void onSave(Message&) { hit = "save"; }
};

TEST(ResponseTable, MessageRowsMatchMessagesAndCommandRowsMatchCommandNumbers) {
  using Row = Response<TableWindow>;
  // Message number 5 (WM_MOUSEMOVE) and command 5 are different rows.
  const Row table[] = {
      {Row::Message, WM_TIMER, &TableWindow::onTimer},
      {Row::Message, WM_MOUSEMOVE, &TableWindow::onMove},
      {Row::Command, 101, &TableWindow::onAbout},
      {Row::Command, WM_MOUSEMOVE, &TableWindow::onSave},
  };
  const struct {
    const char* name;
    Message msg;
    const char* want;  // "" = not handled
  } cases[] = {
      {"timer message", {WM_TIMER, 1, 0}, "timer"},
      {"mouse move", {WM_MOUSEMOVE, 0, makeLParam(1, 2)}, "mousemove"},
      {"command 101", {WM_COMMAND, 101, 0}, "about"},
      {"command numbered like WM_MOUSEMOVE", {WM_COMMAND, WM_MOUSEMOVE, 0}, "save"},
      {"command without a row", {WM_COMMAND, 102, 0}, ""},
      {"message without a row", {WM_RBUTTONUP, 0, 0}, ""},
      {"timer with wParam 101 is no command", {WM_TIMER, 101, 0}, "timer"},
  };
  for (const auto& c : cases) {
    // A new object for each case, so hit stays empty unless this message reached a handler.
    TableWindow w;
    Message m = c.msg;
    const bool handled = dispatchFrom<TableWindow>(table, &w, m);
    // Both the return value and the handler reached are checked: an unhandled message must give
    // false and must also leave hit empty.
    EXPECT_EQ(handled, *c.want != '\0') << c.name;
    EXPECT_EQ(w.hit, c.want) << "case " << c.name << " want " << c.want << " got " << w.hit;
  }
}

// ---- Creation, classes, geometry ------------------------------------------------------------

TEST_F(Framework, ClassIsRegisteredOnceAndSharedByLaterWindows) {
  make("SharedClass");
  make("SharedClass");
  make("OtherClass");
  // Two windows share the name, yet GetWindowClass ran once: the second finds the class registered
  // and does not ask again.
  EXPECT_EQ(journal.classRequests["SharedClass"], 1);
  EXPECT_EQ(journal.classRequests["OtherClass"], 1);
}

TEST_F(Framework, SetupWindowRunsOnTheCreatedWindowBeforeItShows) {
  Probe* p = make();
  EXPECT_TRUE(journal.existedInSetup);
  EXPECT_FALSE(journal.visibleInSetup);
  EXPECT_FALSE(p->impl()->isVisible());
  p->Show(SW_SHOWNORMAL);
  EXPECT_TRUE(p->impl()->isVisible());
}

TEST_F(Framework, OuterAndClientRectanglesAndTheDrawnFrame) {
  // The sizing frame and the dialog frame's line share one pixel: 4 + 1 - 1 on every side.
  constexpr int frame = 4;
  // If the metrics ever change, the test stops here, before the pixel checks that are built on a
  // frame of 4.
  ASSERT_EQ(GetSystemMetrics(Metric::FrameWidth) + GetSystemMetrics(Metric::DialogFrameWidth) - 1, frame);
  ASSERT_EQ(GetSystemMetrics(Metric::FrameHeight) + GetSystemMetrics(Metric::DialogFrameHeight) - 1, frame);
  Probe* p = shown();
  const Rect outer = p->GetWindowRect();
  EXPECT_EQ(outer.left, 40);
  EXPECT_EQ(outer.top, 30);
  EXPECT_EQ(outer.width(), 300);
  EXPECT_EQ(outer.height(), 200);
  const Rect client = p->GetClientRect();
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.width(), 300 - 2 * frame);
  EXPECT_EQ(client.height(), 200 - 2 * frame);
  const Point origin = p->ClientToScreen({0, 0});
  EXPECT_EQ(origin.x, 40 + frame);
  EXPECT_EQ(origin.y, 30 + frame);
  // The conversion is a plain offset, so points outside the client area work too: -10 and -3 from
  // the origin (44, 34) give (34, 31).
  const Point negative = p->ClientToScreen({-10, -3});
  EXPECT_EQ(negative.x, 40 + frame - 10);
  EXPECT_EQ(negative.y, 30 + frame - 3);

  // Paint drew a red 10 x 10 square at the client origin on the class background, inside the frame.
  ASSERT_TRUE(pumpUntil([&] { return !journal.calls.empty(); }));
  // The surface is as large as the client area, 292 x 192, not the outer 300 x 200.
  EXPECT_EQ(journal.calls.front(),
            "Paint " + std::to_string(client.width()) + "x" + std::to_string(client.height()));
  // The grab covers the whole widget with its frame, so client coordinates are shifted by the
  // frame width before a pixel is read.
  const QImage shot = p->impl()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(frame + 5, frame + 5), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(frame + 50, frame + 50), QColor(Qt::green));
  EXPECT_NE(shot.pixelColor(frame - 1, frame + 50), QColor(Qt::green)) << "frame column";
  EXPECT_NE(shot.pixelColor(0, 0), QColor(Qt::red)) << "frame corner";
  // Every pixel of the frame: the outermost ring dark grey, the three inside it light grey.
  int wrong = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      // The distance to the nearest edge. On a 300 x 200 image the point (2, 100) gives min(2,
      // 100, 297, 99) = 2, a light grey ring; from 4 on the pixel belongs to the client area and
      // is skipped.
      const int ring = std::min({x, y, shot.width() - 1 - x, shot.height() - 1 - y});
      if (ring >= frame) continue;
      wrong += shot.pixel(x, y) != (ring == 0 ? 0xFF404040u : 0xFFC0C0C0u) ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0) << "frame pixels of another colour";
}

TEST_F(Framework, DrawingOnTheClientSurfaceShowsWhenItIsReleased) {
  Probe* p = shown();
  // Lets the first Paint happen before drawing, so that it cannot come later and cover the blue
  // square.
  ASSERT_TRUE(pumpUntil([&] { return !journal.calls.empty(); }));
  std::unique_ptr<Surface> dc = p->GetDC();
  EXPECT_EQ(dc->width(), p->GetClientRect().width());
  EXPECT_EQ(dc->height(), p->GetClientRect().height());
  const Brush blue{rgb(0, 0, 255)};
  dc->selectBrush(&blue);
  dc->rectangle(100, 100, 120, 120);
  // Ownership of the surface goes back to the window here, and the drawing must be visible after
  // that; dc is empty from this point.
  p->ReleaseDC(std::move(dc));
  const int b = p->impl()->border();
  const QImage shot = p->impl()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(b + 110, b + 110), QColor(Qt::blue));
  // Drawing through a client surface adds to what is there: the red square from Paint must survive
  // it.
  EXPECT_EQ(shot.pixelColor(b + 5, b + 5), QColor(Qt::red)) << "the painted square stays";
}

TEST_F(Framework, GeometryTrackingReadsTheOuterRectangle) {
  Probe* p = shown();
  // Waits until the size and move messages of the first showing are in; arriving later, they could
  // overwrite the values set below.
  ASSERT_TRUE(pumpUntil([&] { return count(WM_SIZE) > 0 && count(WM_MOVE) > 0; }));
  EXPECT_EQ(p->Attr.W, 300);
  EXPECT_EQ(p->Attr.H, 200);

  // A restored size message reads the outer size whatever its parameters say; the others
  // leave W and H alone.
  const struct {
    const char* name;
    Message msg;
    int wantW;
  } cases[] = {
      {"restored, zero size", {WM_SIZE, SIZE_RESTORED, 0}, 300},
      {"minimised", {WM_SIZE, SIZE_MINIMIZED, makeLParam(10, 10)}, 1},
      {"maximised", {WM_SIZE, SIZE_MAXIMIZED, makeLParam(10, 10)}, 1},
  };
  for (const auto& c : cases) {
    // The 1 is a marker no real size matches: the restored message must replace it with the outer
    // width 300, the other two must leave it, although their parameters say 10.
    p->Attr.W = 1;
    Message m = c.msg;
    EXPECT_TRUE(p->Dispatch(m)) << c.name;
    EXPECT_EQ(p->Attr.W, c.wantW) << "case " << c.name;
  }

  // The window system moving and resizing the window.
  p->impl()->move(70, 80);
  p->impl()->resize(400, 250);
  // Attr follows through messages, not at the call, hence the wait.
  ASSERT_TRUE(pumpUntil([&] { return p->Attr.X == 70 && p->Attr.W == 400; }))
      << "X " << p->Attr.X << " W " << p->Attr.W;
  EXPECT_EQ(p->Attr.Y, 80);
  EXPECT_EQ(p->Attr.H, 250);
  EXPECT_EQ(p->GetClientRect().width(), 400 - 2 * p->impl()->border());
}

// Maximized or full screen by the window manager, which tells the new state first (openbox) or
// after it has moved and resized the window (icewm): the window keeps the place and size it had
// restored, for Save.
TEST_F(Framework, MaximizedAndFullScreenKeepTheRestoredPlace) {
  const struct {
    const char* name;
    Qt::WindowState state;
    bool geometryFirst;
    QRect restored;  // moved and resized there before, when not the window's first place
  } cases[] = {
      {"maximized, state first", Qt::WindowMaximized, false, {40, 30, 300, 200}},
      {"maximized, geometry first", Qt::WindowMaximized, true, {40, 30, 300, 200}},
      {"full screen, state first", Qt::WindowFullScreen, false, {40, 30, 300, 200}},
      {"full screen, geometry first", Qt::WindowFullScreen, true, {40, 30, 300, 200}},
      {"maximized after a move and a resize", Qt::WindowMaximized, false, {60, 50, 320, 210}},
      {"maximized after a move alone", Qt::WindowMaximized, false, {70, 35, 300, 200}},
  };
  for (const auto& c : cases) {
    Probe* p = shown();
    ASSERT_TRUE(pumpUntil([&] { return p->Attr.X == 40 && p->Attr.W == 300; })) << c.name;
    // Handles what is still queued from the showing, so that a late move or size message is not
    // mistaken for part of the state change.
    QCoreApplication::processEvents();
    const QRect r = c.restored;
    // For the cases at the window's first place there is nothing to move, and waiting for a change
    // would be pointless.
    if (r != QRect(40, 30, 300, 200)) {
      p->impl()->setGeometry(r);
      ASSERT_TRUE(pumpUntil([&] { return QRect(p->Attr.X, p->Attr.Y, p->Attr.W, p->Attr.H) == r; }))
          << c.name;
      QCoreApplication::processEvents();
    }
    if (c.geometryFirst) {
      // Stands for a window manager that resizes before it tells the state. For a moment the
      // tracked size really is 800 x 600, and the restored place must come back once the state is
      // known.
      p->impl()->setGeometry(0, 0, 800, 600);  // its events, with nothing posted handled in between
      ASSERT_EQ(p->Attr.W, 800) << c.name << ": the resize came at once";
    }
    // From here on the widget has its maximized or full-screen geometry while Attr must hold the
    // rectangle from before. The window of each case stays on the fixture's list until TearDown.
    p->impl()->setWindowState(c.state);
    ASSERT_TRUE(pumpUntil([&] { return p->impl()->width() > 300; })) << c.name;
    QCoreApplication::processEvents();
    // The restored-size message a drag's final move posts (a right click will do) changes nothing.
    p->PostMessage({WM_SIZE, SIZE_RESTORED, 0});
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->Attr.X == r.x() && p->Attr.Y == r.y() && p->Attr.W == r.width() && p->Attr.H == r.height())
        << c.name << ": kept " << p->Attr.X << ", " << p->Attr.Y << ", " << p->Attr.W << " x " << p->Attr.H;
  }
}

TEST_F(Framework, DefaultSizeLeavesRoomForTheClientAreaAsCounted) {
  // A window sized 640 + 2(frame + dialog frame - 1) = 648 wide has a 640-pixel client area.
  constexpr int fx = 4, fy = 4;
  // Built by hand instead of with make, because the size has to be set before Create. It is put on
  // the list at once so that the fixture still frees it.
  auto* p = new Probe;
  made_.push_back(p);
  p->Attr.W = 640 + 2 * fx;
  p->Attr.H = 320 + 2 * fy;
  ASSERT_TRUE(p->Create());
  EXPECT_EQ(p->GetClientRect().width(), 640);
  EXPECT_EQ(p->GetClientRect().height(), 320);
  // The menu-bar height is what a menu bar in the application's font and style measures.
  QMenuBar bar;
  bar.addAction(QStringLiteral("File"));
  // The measured bar has one item because an empty menu bar need not report the same height.
  EXPECT_EQ(GetSystemMetrics(Metric::MenuBarHeight), bar.sizeHint().height());
}

// ---- Closing ----------------------------------------------------------------------------------

TEST_F(Framework, CloseFromAHandlerDeletesTheObjectAfterTheHandlerReturns) {
  Probe* p = shown();
  // Has to come before the close, since the framework deletes the object itself.
  forget(p);
  // A QPointer turns null when the widget is destroyed, so it can be asked after the probe that
  // owned the widget is gone.
  QPointer<QWidget> widget = p->impl();
  // Posted, so the handler runs from the event loop and the deletion happens there, not inside a
  // call made by the test.
  p->PostMessage({WM_COMMAND, 199, 0});
  ASSERT_TRUE(pumpUntil([&] { return journal.destroyed == 1; }));
  // The last entry was written after CloseWindow, with the object still alive enough to give its
  // title.
  ASSERT_EQ(journal.calls.back(), "after close, title Probe");
  EXPECT_FALSE(journal.existedInDestructor) << "the window is destroyed before the object";
  // Waits again because the widget may be freed in a later turn of the loop than the object.
  EXPECT_TRUE(pumpUntil([&] { return widget.isNull(); })) << "the widget is freed too";
}

TEST_F(Framework, CloseRequestFromTheSystemTakesTheClosePath) {
  Probe* p = shown();
  p->canClose = false;
  // A close from the window system arrives as WM_CLOSE, which asks CanClose; a refusal must leave
  // both window and object in place.
  p->impl()->close();
  EXPECT_EQ(count(WM_CLOSE), 1);
  EXPECT_TRUE(p->exists()) << "CanClose said no";
  EXPECT_EQ(journal.destroyed, 0);

  p->canClose = true;
  forget(p);
  p->impl()->close();
  // Checked without running the loop: the accepted close deletes the object before close()
  // returns.
  EXPECT_EQ(journal.destroyed, 1);
}

TEST_F(Framework, PostedMessagesArriveLaterAndAreDroppedWhenTheWindowIsGone) {
  Probe* p = shown();
  p->PostMessage({WM_COMMAND, 111, 0});
  // The list may already hold Paint entries, so the test asks that the last entry is not the
  // command, rather than that the list is empty.
  EXPECT_TRUE(journal.calls.empty() || journal.calls.back() != "command 111") << "not dispatched at once";
  ASSERT_TRUE(pumpUntil([&] { return !journal.calls.empty() && journal.calls.back() == "command 111"; }));

  // The message is still queued when the window is deleted. Delivering it would call a handler on
  // a freed object, so it has to be dropped with its target.
  p->PostMessage({WM_COMMAND, 111, 0});
  forget(p);
  delete p;
  journal.calls.clear();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(journal.calls.empty());
}

// The application: Run registers, creates, shows, loops until the main window is gone.
class ProbeApp : public TApplication {
 public:
  using TApplication::TApplication;
  void InitMainWindow() override {
    // With makeWindow false MainWindow is left unset, which is how the failing start of Run is
    // tested. The window goes on no fixture list: closing it deletes it.
    if (makeWindow) MainWindow = new Probe("AppProbe");
  }
  bool makeWindow = true;
};

TEST_F(Framework, RunShowsTheMainWindowAndReturnsZeroWhenItCloses) {
  ProbeApp app("ProbeApp", qtArgc, qtArgv, SW_SHOWNORMAL);
  bool visibleInLoop = false;
  // A zero timer cannot fire before an event loop runs, so this code sees the state inside Run,
  // with the window created and shown. Posting WM_CLOSE from here is what lets Run end.
  QTimer::singleShot(0, [&] {
    visibleInLoop = app.MainWindow != nullptr && app.MainWindow->impl()->isVisible();
    app.MainWindow->PostMessage({WM_CLOSE, 0, 0});
  });
  QTimer watchdog;  // a broken loop fails the test instead of hanging it
  watchdog.setSingleShot(true);
  bool hung = false;
  QObject::connect(&watchdog, &QTimer::timeout, [&hung] {
    hung = true;
    // Makes the loop return, so that the test fails on hung instead of blocking the whole run.
    QCoreApplication::exit(99);
  });
  watchdog.start(5000);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(hung) << "the loop went on after the main window had gone";
  EXPECT_EQ(app.Status, 0);
  EXPECT_FALSE(journal.visibleInSetup);
  EXPECT_TRUE(visibleInLoop);
  EXPECT_EQ(journal.destroyed, 1);
  // The pointer is cleared when the window goes, so code running after the loop does not find a
  // dangling one.
  EXPECT_EQ(app.MainWindow, nullptr);
}

TEST_F(Framework, RunReportsAMainWindowThatCannotBeMade) {
  ProbeApp app("ProbeApp", qtArgc, qtArgv, SW_SHOWNORMAL);
  // Run then finds no main window, reports it in a message box under the application's name and
  // returns a negative status without looping.
  app.makeWindow = false;
  // Static because the hook's lambda captures nothing, and cleared because it would keep its text
  // if the test ran again in the same process.
  static std::string reported;
  reported.clear();
  testhooks::messageBoxAnswer = [](std::string_view text, std::string_view title, std::uint32_t) {
    reported = std::string(title) + ": " + std::string(text);
    return IDOK;
  };
  EXPECT_LT(app.Run(), 0);
  EXPECT_EQ(reported, "ProbeApp: The main window could not be created.");
}

// ---- Timers -----------------------------------------------------------------------------------

TEST_F(Framework, TimerTicksUntilKilledAndRefusalsAreCounted) {
  Probe* p = make();
  // The hook counts down: each SetTimer call it refuses uses up one, so two calls fail, the
  // counter reaches 0 and the third succeeds.
  testhooks::timerRefusals = 2;
  EXPECT_FALSE(p->SetTimer(1, 20));
  EXPECT_FALSE(p->SetTimer(1, 20));
  EXPECT_EQ(testhooks::timerRefusals, 0);
  ASSERT_TRUE(p->SetTimer(1, 20));
  ASSERT_TRUE(pumpUntil([] { return count(WM_TIMER) >= 3; }));
  for (const Message& m : journal.messages) {
    if (m.message == WM_TIMER) {
      // The timer's id arrives in wParam, which is how a window with several timers tells them
      // apart.
      EXPECT_EQ(m.wParam, 1);
    }
  }
  p->KillTimer(1);
  const int ticks = count(WM_TIMER);
  // Five periods of 20 ms, long enough for a timer that was still running to be noticed.
  QTest::qWait(100);
  EXPECT_EQ(count(WM_TIMER), ticks);
}

// ---- Mouse --------------------------------------------------------------------------------

TEST_F(Framework, MouseMessagesCarryClientPositions) {
  Probe* p = shown();
  QWidget* w = p->impl();
  // The border is added to each widget position, so the client positions expected in the messages
  // are the plain numbers, such as 12, 34.
  const int b = p->impl()->border();
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(b + 12, b + 34));
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(b + 12, b + 34));
  QTest::mousePress(w, Qt::RightButton, {}, QPoint(b + 3, b + 4));
  QTest::mouseMove(w, QPoint(b + 7, b + 9));
  QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(b + 7, b + 9));
  std::vector<std::string> got;
  for (const Message& m : journal.messages) {
    // Upper-case letters are presses and a move, the small r is the release of the right button.
    // Other messages, the size and paint traffic among them, get no letter and are left out of the
    // trace.
    const char* name = m.message == WM_LBUTTONDOWN   ? "L"
                       : m.message == WM_RBUTTONDOWN ? "R"
                       : m.message == WM_RBUTTONUP   ? "r"
                       : m.message == WM_MOUSEMOVE   ? "M"
                                                     : nullptr;
    if (name != nullptr)
      got.push_back(std::string(name) + std::to_string(m.point().x) + "," + std::to_string(m.point().y));
  }
  // The test platform may add moves of its own between the steps; only the one made on purpose, at
  // (7, 9), is kept, so the order can be compared exactly.
  std::erase_if(got, [](const std::string& s) { return s[0] == 'M' && s != "M7,9"; });  // hover moves
  EXPECT_EQ(got, (std::vector<std::string>{"L12,34", "R3,4", "M7,9", "r7,9"}));
}

TEST_F(Framework, LeftPressCarriesTheModifierKeysHeld) {
  const struct {
    const char* name;
    Qt::KeyboardModifiers held;
    std::uint16_t want;
  } cases[] = {
      {"none", Qt::NoModifier, 0},
      {"Shift", Qt::ShiftModifier, MK_SHIFT},
      {"Control", Qt::ControlModifier, MK_CONTROL},
      {"Alt", Qt::AltModifier, MK_ALT},
      {"Shift+Control", Qt::ShiftModifier | Qt::ControlModifier, MK_SHIFT | MK_CONTROL},
  };
  Probe* p = shown();
  QWidget* w = p->impl();
  const int b = p->impl()->border();
  for (const auto& c : cases) {
    // Starts each case with an empty list, so exactly one press is expected and belongs to this
    // case.
    journal.messages.clear();
    QTest::mousePress(w, Qt::LeftButton, c.held, QPoint(b + 5, b + 6));
    QTest::mouseRelease(w, Qt::LeftButton, c.held, QPoint(b + 5, b + 6));
    ASSERT_EQ(count(WM_LBUTTONDOWN), 1) << c.name;
    for (const Message& m : journal.messages) {
      if (m.message == WM_LBUTTONDOWN) {
        // Compared for equality, so wParam holds the modifier bits and nothing else, not even a
        // bit for the pressed button.
        EXPECT_EQ(m.wParam, c.want) << c.name;
      }
    }
  }
}

TEST_F(Framework, CapturedMouseReportsNegativePositionsOverTheFrame) {
  Probe* p = shown();
  QWidget* w = p->impl();
  // Uncaptured, the frame is not client area: no message.
  QTest::mouseMove(w, QPoint(1, 2));
  EXPECT_EQ(count(WM_MOUSEMOVE), 0);
  p->SetCapture();
  EXPECT_EQ(QWidget::mouseGrabber(), w);
  QTest::mouseMove(w, QPoint(2, 1));
  ASSERT_EQ(count(WM_MOUSEMOVE), 1);
  const int b = p->impl()->border();
  // Client positions are widget positions less the border: with a border of 4, the point (2, 1) on
  // the frame becomes (-2, -3). This is also a check that the halves of lParam keep their sign.
  EXPECT_EQ(journal.messages.back().point().x, 2 - b);
  EXPECT_EQ(journal.messages.back().point().y, 1 - b);
  p->ReleaseCapture();
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

// The edge pressed decides which sides follow the pointer, and the opposite side stays put. The
// smallest outer size is 9, two frames of 4 and one client pixel. Dragged far to the right, the
// left edge therefore stops at 340 - 9 = 331, and the top edge at 230 - 9 = 221.
TEST_F(Framework, DraggingTheSizingFrameResizesTheWindow) {
  // Window at (40, 30), 300 x 200. Offscreen has no interactive resize of its own, so this is
  // the layer following the pointer.
  const struct {
    const char* name;
    QPoint press;  // widget coordinates on the frame
    QPoint drag;
    QRect want;  // outer rectangle afterwards
  } cases[] = {
      {"right edge: width only", {298, 100}, {30, 40}, {40, 30, 330, 200}},
      {"bottom edge: height only", {150, 199}, {30, 25}, {40, 30, 300, 225}},
      {"left edge moves the left side", {1, 100}, {-20, 5}, {20, 30, 320, 200}},
      {"top-left corner", {1, 1}, {10, 15}, {50, 45, 290, 185}},
      {"top edge near its left end is the corner", {10, 1}, {5, 5}, {45, 35, 295, 195}},
      {"right edge near its bottom end is the corner", {298, 190}, {5, 5}, {40, 30, 305, 205}},
      {"bottom-right corner", {299, 199}, {-50, -20}, {40, 30, 250, 180}},
      {"cannot shrink past the frame", {298, 100}, {-1000, 0}, {40, 30, 9, 200}},
      {"left edge: the right side stays", {1, 100}, {1000, 0}, {331, 30, 9, 200}},
      {"top edge: the bottom side stays", {150, 1}, {0, 1000}, {40, 221, 300, 9}},
      {"bottom edge: the top side stays", {150, 198}, {0, -1000}, {40, 30, 300, 9}},
  };
  for (const auto& c : cases) {
    // Also clears the press count, so that the check for client clicks covers this case alone.
    journal = Journal{};
    Probe* p = shown();
    QWidget* w = p->impl();
    QTest::mousePress(w, Qt::LeftButton, {}, c.press);
    QTest::mouseMove(w, c.press + c.drag);
    QTest::mouseRelease(w, Qt::LeftButton, {}, c.press + c.drag);
    const QRect want = c.want;
    // The result is not checked here: on a timeout the comparisons that follow fail and show the
    // rectangle the window actually had.
    pumpUntil(
        [&] { return p->Attr.W == want.width() && p->Attr.H == want.height() && p->Attr.X == want.x(); });
    const QRect got(p->Attr.X, p->Attr.Y, p->Attr.W, p->Attr.H);
    EXPECT_EQ(got, c.want) << "case " << c.name;
    EXPECT_EQ(w->frameGeometry(), c.want) << "case " << c.name;
    EXPECT_EQ(count(WM_LBUTTONDOWN), 0) << c.name << ": a press on the frame is no client click";
    // Each case needs a fresh window at (40, 30), so this one is taken off the list and deleted
    // now.
    forget(p);
    delete p;
  }
}

TEST_F(Framework, AReleaseThatWentToAMenuEndsTheDragAtTheNextPointerEvent) {
  // F10 during a drag opens a menu, which takes the button's release; the next move over the
  // window, with no button held, must not go on dragging or resizing.
  const auto bareMove = [](QWidget* w, QPoint at) {
    // Built by hand because both button arguments have to be empty, which is the sign that the
    // release went elsewhere. The global position is passed as well, as the window works from the
    // pointer's place on the screen.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(w, &move);
  };
  Probe* p = shown();
  QWidget* w = p->impl();
  const int b = p->impl()->border();
  QTest::mousePress(w, Qt::RightButton, {}, QPoint(b + 3, b + 4));
  bareMove(w, QPoint(b + 20, b + 30));
  // Copied out because the next moves add to the journal.
  std::vector<Message> rights;
  for (const Message& m : journal.messages)
    if (m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP) rights.push_back(m);
  // A single press was made and no release was sent, so the second message is the release the
  // window made up itself on seeing a move without buttons.
  ASSERT_EQ(rights.size(), 2u);
  EXPECT_EQ(rights[1].message, WM_RBUTTONUP);
  // The made-up release carries the position of the move that revealed it, (20, 30), not the place
  // of the press at (3, 4).
  EXPECT_EQ(rights[1].point().x, 20);
  EXPECT_EQ(rights[1].point().y, 30);
  bareMove(w, QPoint(b + 25, b + 35));
  EXPECT_EQ(count(WM_RBUTTONUP), 1) << "one release for one press";

  const QRect before = w->frameGeometry();
  // For a width of 300 this is x = 298, inside the 4-pixel frame, so the press begins a resize.
  // Going on with it, the move to 240 would take 58 pixels off the width.
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(before.width() - 2, 100));  // right edge
  bareMove(w, QPoint(before.width() - 60, 100));
  EXPECT_EQ(w->frameGeometry(), before) << "a move with no button held is no resize";
}

TEST_F(Framework, AModalBoxHasThePointerWhileOpenAndTheCaptureComesBackAfter) {
  // A box opened while the owner holds the mouse (About or a failed Save chosen from a menu
  // opened during a drag) must get the pointer: the owner's grab would take every click, the
  // box's and every other program's, and the owner is blocked and drops them. The drag itself
  // goes on once the box has closed.
  Probe* p = shown();
  // Begins as the window itself, so that the check for null fails if the box never opened and the
  // answer did not run.
  QWidget* grabberWhileOpen = p->impl();
  // Reads the grab while the box is still open, and only then clicks the button, because closing
  // the box gives the capture back.
  const auto answerBox = [&] {
    grabberWhileOpen = QWidget::mouseGrabber();
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Ok)->click();
  };
  p->SetCapture();
  // Queued first, as MessageBox does not return until the box has been answered.
  QTimer::singleShot(50, answerBox);
  EXPECT_EQ(MessageBox(p, "text", "title", MB_OK), IDOK);
  EXPECT_EQ(grabberWhileOpen, nullptr);
  EXPECT_EQ(QWidget::mouseGrabber(), p->impl()) << "captured again once the box is gone";

  // The second round starts without a capture and shows that the box restores what was there
  // before and does not simply grab at the end.
  p->ReleaseCapture();
  QTimer::singleShot(50, answerBox);
  EXPECT_EQ(MessageBox(p, "text", "title", MB_OK), IDOK);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "a window not captured is not captured by a box";
}

TEST_F(Framework, TheFrameShowsSizingCursorsAndTheClientTheClassCursor) {
  Probe* p = shown();
  QWidget* w = p->impl();
  const struct {
    QPoint at;
    Qt::CursorShape want;
  } cases[] = {
      {{298, 100}, Qt::SizeHorCursor}, {{150, 1}, Qt::SizeVerCursor},    {{1, 1}, Qt::SizeFDiagCursor},
      {{298, 1}, Qt::SizeBDiagCursor}, {{10, 198}, Qt::SizeBDiagCursor}, {{150, 100}, Qt::ArrowCursor},
  };
  // The move alone, with no button held, has to change the cursor. Opposite corners share a
  // diagonal, so top right and bottom left both show the other one, and the client area goes back
  // to the arrow.
  for (const auto& c : cases) {
    QTest::mouseMove(w, c.at);
    EXPECT_EQ(w->cursor().shape(), c.want) << "at (" << c.at.x() << ", " << c.at.y() << ")";
  }
}

// Where each hit area ends, pixel for pixel, on the 300 x 200 window: the frame is 4 pixels on
// each side (3 and 296 are frame, 4 and 295 client), and a corner reaches 16 pixels along both
// edges that meet there (15 and 284 are corner, 16 and 283 edge).
TEST_F(Framework, EachFrameHitAreaEndsAtItsLastPixel) {
  Probe* p = shown();
  QWidget* w = p->impl();
  // The limits below follow from this size: the right corners begin at 300 - 16 = 284, the lower
  // ones at 200 - 16 = 184, and the far frame sides at 296 and 196.
  ASSERT_EQ(w->size(), QSize(300, 200));
  const struct {
    QPoint at;
    Qt::CursorShape want;
  } cases[] = {
      {{3, 100}, Qt::SizeHorCursor},    {{4, 100}, Qt::ArrowCursor},       {{296, 100}, Qt::SizeHorCursor},
      {{295, 100}, Qt::ArrowCursor},    {{150, 3}, Qt::SizeVerCursor},     {{150, 4}, Qt::ArrowCursor},
      {{150, 196}, Qt::SizeVerCursor},  {{150, 195}, Qt::ArrowCursor},     {{15, 1}, Qt::SizeFDiagCursor},
      {{16, 1}, Qt::SizeVerCursor},     {{284, 1}, Qt::SizeBDiagCursor},   {{283, 1}, Qt::SizeVerCursor},
      {{15, 198}, Qt::SizeBDiagCursor}, {{284, 198}, Qt::SizeFDiagCursor}, {{1, 15}, Qt::SizeFDiagCursor},
      {{1, 16}, Qt::SizeHorCursor},     {{1, 184}, Qt::SizeBDiagCursor},   {{1, 183}, Qt::SizeHorCursor},
      {{298, 15}, Qt::SizeBDiagCursor}, {{298, 16}, Qt::SizeHorCursor},    {{298, 184}, Qt::SizeFDiagCursor},
      {{298, 183}, Qt::SizeHorCursor},
  };
  // The moves jump straight between neighbouring areas, so a cursor left over from the case before
  // would show wherever the expected shape changes.
  for (const auto& c : cases) {
    QTest::mouseMove(w, c.at);
    EXPECT_EQ(w->cursor().shape(), c.want) << "at (" << c.at.x() << ", " << c.at.y() << ")";
  }
}

TEST_F(Framework, PointerPositionsStayRightWhileTheWindowMovesUnderThePointer) {
  // A drag moves the window between the pointer event and its handling; the client position
  // must come from the pointer's screen position, not from coordinates relative to where the
  // window was, or each move would add the last one again.
  Probe* p = shown();
  // Captured so that the move is reported wherever it falls.
  p->SetCapture();
  const QPointF global(200, 150);
  // (160, 120) was right while the window stood at (40, 30). After the move to (90, 60) it would
  // point to (250, 180) on the screen, 50 and 30 pixels off, which is the error a drag would pile
  // up.
  const QPointF staleLocal = global - QPointF(40, 30);  // relative to the old place
  p->impl()->move(90, 60);
  // The event carries the two positions that no longer agree; a handler that takes the global one
  // gives the right result.
  QMouseEvent move(QEvent::MouseMove, staleLocal, global, Qt::NoButton, Qt::RightButton, {});
  QApplication::sendEvent(p->impl(), &move);
  ASSERT_EQ(count(WM_MOUSEMOVE), 1);
  // Converts the reported position back with the window at its new place, so the sum must give the
  // pointer's screen position again.
  const Point screen = p->ClientToScreen(journal.messages.back().point());
  EXPECT_EQ(screen.x, 200);
  EXPECT_EQ(screen.y, 150);
  p->ReleaseCapture();
}

// ---- Cursors --------------------------------------------------------------------------------

TEST_F(Framework, SetCursorReturnsTheOneBefore) {
  // The arrow stands for having no override cursor, so the hourglass installs one and the return
  // to the arrow removes it. Leaving it installed would hide the cursors of all windows in the
  // application.
  EXPECT_EQ(SetCursor(Cursor::Hourglass), Cursor::Arrow);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(SetCursor(Cursor::Arrow), Cursor::Hourglass);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  Probe* p = make();
  // This one belongs to the window alone and shows on its widget; the application-wide override is
  // not involved.
  p->SetClassCursor(Cursor::Hourglass);
  EXPECT_EQ(p->impl()->cursor().shape(), Qt::WaitCursor);
  p->SetClassCursor(Cursor::Arrow);
  EXPECT_EQ(p->impl()->cursor().shape(), Qt::ArrowCursor);
}

// ---- Deferred positioning -------------------------------------------------------------------

TEST_F(Framework, DeferredPositioningMovesAndShowsOrFailsOnRequest) {
  Probe* p = make();
  testhooks::failBeginDefer = true;
  EXPECT_EQ(BeginDeferWindowPos(1), nullptr);
  testhooks::failBeginDefer = false;

  DeferBatch* batch = BeginDeferWindowPos(1);
  ASSERT_NE(batch, nullptr);
  testhooks::failDeferPos = true;
  // The failed call has used up the batch, so the old pointer must not be passed to
  // EndDeferWindowPos or used again.
  EXPECT_EQ(DeferWindowPos(batch, p, 5, 6, 0, 0, SWP_NOSIZE), nullptr);  // batch freed (ASan)
  testhooks::failDeferPos = false;
  EXPECT_EQ(p->GetWindowRect().left, 40) << "a failed batch moves nothing";

  batch = BeginDeferWindowPos(1);
  // Each step returns the batch to use next, so the result is assigned back. The new position
  // takes effect when the batch is ended.
  batch = DeferWindowPos(batch, p, 55, 66, 0, 0, SWP_NOSIZE | SWP_DRAWFRAME);
  ASSERT_NE(batch, nullptr);
  EXPECT_TRUE(EndDeferWindowPos(batch));
  // Read at once, without running the loop: the rectangle comes from the window itself.
  Rect r = p->GetWindowRect();
  EXPECT_EQ(r.left, 55);
  EXPECT_EQ(r.top, 66);
  EXPECT_EQ(r.width(), 300) << "SWP_NOSIZE keeps the size";
  EXPECT_FALSE(p->impl()->isVisible()) << "only SWP_SHOWWINDOW shows";

  // The batch from the first call goes straight into the second, and this time the flag shows the
  // window, which until now was created but hidden.
  batch = DeferWindowPos(BeginDeferWindowPos(1), p, 57, 68, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  EXPECT_TRUE(EndDeferWindowPos(batch));
  EXPECT_TRUE(p->impl()->isVisible());
  r = p->GetWindowRect();
  EXPECT_EQ(r.left, 57);
  // Attr, unlike GetWindowRect, is brought up to date by messages and so needs the loop to run.
  ASSERT_TRUE(pumpUntil([&] { return p->Attr.X == 57 && p->Attr.Y == 68; }));
}

// ---- Menus and message boxes --------------------------------------------------------------

TEST_F(Framework, PopupMenuChoiceArrivesAsACommand) {
  Probe* p = shown();
  PopupMenu menu;
  menu.AppendItem(101, "About");
  menu.AppendItem(111, "Hide Time");
  // Static so that the captureless hook can fill them; the texts are cleared because they would
  // otherwise keep growing if the test is repeated.
  static Point seen;
  static std::vector<std::string> texts;
  texts.clear();
  // The hook answers in place of an open menu: it is given the menu and the point, and its return
  // value is taken as the chosen command.
  testhooks::menuChoice = [](const PopupMenu& m, Point at) -> std::uint16_t {
    seen = at;
    for (const auto& item : m.items()) texts.push_back(item.text);
    return 111;
  };
  menu.Track({123, 45}, p);
  EXPECT_EQ(seen.x, 123);
  EXPECT_EQ(seen.y, 45);
  EXPECT_EQ(texts, (std::vector<std::string>{"About", "Hide Time"}));
  // Checked right after Track with no loop run in between, so the command has been dispatched by
  // the time Track returns.
  ASSERT_EQ(journal.calls.back(), "command 111");

  // 0 means the menu was dismissed. It is therefore no usable command number for an item.
  testhooks::menuChoice = [](const PopupMenu&, Point) -> std::uint16_t { return 0; };
  journal.calls.clear();
  menu.Track({0, 0}, p);
  EXPECT_TRUE(journal.calls.empty()) << "dismissed: nothing sent";
}

TEST_F(Framework, PopupMenuShowsTheItemsAtThePoint) {
  Probe* p = shown();
  PopupMenu menu;
  menu.AppendItem(101, "About");
  menu.AppendItem(111, "Show Time");
  menu.AppendItem(199, "Exit");
  menu.AppendCheckItem(201, "Twilight", true);
  menu.AppendCheckItem(202, "Crisp Map", false);
  QStringList texts;
  QPoint at;
  // With no hook set, Track opens a real menu and waits in its own loop; this runs inside that
  // loop and has to close the menu, or Track would not return.
  QTimer::singleShot(50, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (m == nullptr) return;
    at = m->pos();
    // A check item shows its mark, ticked or not.
    for (QAction* a : m->actions())
      texts << a->text() + (!a->isCheckable() ? "" : a->isChecked() ? " [x]" : " [ ]");
    // Index 1 is the second item, Show Time with command 111, so Return on it must deliver that
    // number.
    m->setActiveAction(m->actions().at(1));
    QTest::keyClick(m, Qt::Key_Return);
  });
  menu.Track({150, 160}, p);
  EXPECT_EQ(texts, (QStringList{"About", "Show Time", "Exit", "Twilight [x]", "Crisp Map [ ]"}));
  // The menu's top left corner lies at the screen point given to Track, which here leaves the menu
  // enough room.
  EXPECT_EQ(at, QPoint(150, 160));
  ASSERT_FALSE(journal.calls.empty());
  EXPECT_EQ(journal.calls.back(), "command 111");
}

// A mnemonic underlines the first occurrence of its letter; a '&' of the text shows as itself.
TEST_F(Framework, PopupMenuUnderlinesTheMnemonic) {
  Probe* p = shown();
  struct Case {
    const char* text;
    char mnemonic;
    const char* action;  // the QAction's text
  };
  // Qt reads a single '&' in an action's text as the mark before the underlined letter and '&&' as
  // a literal one. A letter that does not occur, or '&' itself as the mnemonic, must give a text
  // without a mark, while the '&' of the text is still doubled.
  const Case cases[] = {
      {"About", 'A', "&About"},
      {"Exit", 'x', "E&xit"},
      {"Hide Time", 'T', "Hide &Time"},
      {"Plain", 0, "Plain"},
      {"Absent", 'z', "Absent"},
      {"Salt & Pepper", 'P', "Salt && &Pepper"},
      {"Save & Exit", '&', "Save && Exit"},
  };
  PopupMenu menu;
  // All items share command 1, as the menu is dismissed and no choice is looked at.
  for (const Case& c : cases) menu.AppendItem(1, c.text, c.mnemonic);
  QStringList texts;
  QTimer::singleShot(50, [&] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (m == nullptr) return;
    for (QAction* a : m->actions()) texts << a->text();
    // Escape closes the menu without choosing, so Track returns.
    QTest::keyClick(m, Qt::Key_Escape);
  });
  menu.Track({10, 10}, p);
  // Stops before the loop indexes texts; an empty list also means that the menu never opened.
  ASSERT_EQ(texts.size(), static_cast<qsizetype>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(texts[static_cast<qsizetype>(i)].toStdString(), cases[i].action) << cases[i].text;
}

TEST_F(Framework, MessageBoxShowsIconAndButtonsAndReturnsTheAnswer) {
  Probe* p = shown();
  const struct {
    const char* name;
    std::uint32_t flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    int key;                            // pressed in the box, or 0
    QMessageBox::StandardButton click;  // clicked when key is 0
    int want;
  } cases[] = {
      {"retry", MB_RETRYCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
       QMessageBox::Retry | QMessageBox::Cancel, 0, QMessageBox::Retry, IDRETRY},
      {"cancel", MB_RETRYCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
       QMessageBox::Retry | QMessageBox::Cancel, 0, QMessageBox::Cancel, IDCANCEL},
      {"escape cancels", MB_RETRYCANCEL | MB_ICONEXCLAMATION, QMessageBox::Warning,
       QMessageBox::Retry | QMessageBox::Cancel, Qt::Key_Escape, QMessageBox::NoButton, IDCANCEL},
      {"stop, ok", MB_OK | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok, 0, QMessageBox::Ok, IDOK},
  };
  for (const auto& c : cases) {
    QString title, text;
    // The values start as ones no case expects, so a box that did not open fails the comparisons
    // below.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool modalToOwner = false;
    // Everything is read before the box is answered, because it is gone once MessageBox returns
    // and could not be asked afterwards.
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->standardButtons();
      // The parent has to be the owner's widget, so that the box belongs to that window.
      modalToOwner = box->parentWidget() == p->impl();
      if (c.key != 0)
        QTest::keyClick(box, Qt::Key(c.key));
      else
        box->button(c.click)->click();
    });
    const int got = MessageBox(p, "DeferPos failed", "UmbrixWin", c.flags);
    EXPECT_EQ(got, c.want) << "case " << c.name;
    EXPECT_EQ(title, "UmbrixWin") << c.name;
    EXPECT_EQ(text, "DeferPos failed") << c.name;
    EXPECT_EQ(icon, c.icon) << c.name;
    EXPECT_EQ(buttons, c.buttons) << c.name;
    EXPECT_TRUE(modalToOwner) << c.name;
  }

  // A text that looks like markup (a path through a folder named "<b>x</b>") is shown as it stands.
  Qt::TextFormat format = Qt::AutoText;
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    format = box->textFormat();
    box->button(QMessageBox::Ok)->click();
  });
  MessageBox(p, "The settings could not be saved to /tmp/<b>x</b>/UmbrixWin.ini: not a regular file.",
             "UmbrixWin", MB_OK | MB_ICONSTOP);
  EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(Framework, TimersKeepTickingInANestedLoop) {
  Probe* p = shown();
  ASSERT_TRUE(p->SetTimer(1, 10));
  // A count below any real one, so the comparison at the end fails if the timer's code did not
  // run.
  int ticksWhileOpen = -1;
  QTimer::singleShot(50, [&] {
    // Runs inside the box's event loop and waits there, so the ticks counted are those that arrive
    // while the box is open. At 10 ms each, 100 ms gives about 10; asking for more than 2 leaves
    // slack for a slow machine.
    const int before = count(WM_TIMER);
    QTest::qWait(100);
    ticksWhileOpen = count(WM_TIMER) - before;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(MessageBox(p, "text", "title", MB_OK), IDOK);
  EXPECT_GT(ticksWhileOpen, 2);
}

// ---- Qt's messages --------------------------------------------------------------------------

// Once the display failures are reported by the framework, a Qt message that is not one of them
// (a warning while the clock runs) still reaches the handler that was there before, once, and
// after a second call as well.
std::vector<std::string> seenByPrevious;

TEST(QtMessages, OthersStillReachTheHandlerThatWasThere) {
  ensureApp();
  // Installs a recording handler as the one that was there before and keeps the real one in outer
  // to put back later.
  const QtMessageHandler outer =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        seenByPrevious.push_back(text.toStdString());
      });
  ReportDisplayFailures("framework_test");
  qWarning("a warning while running");
  // The framework's own handler is already installed at this point. If the second call took it for
  // the previous one, the next message would go round in a circle or miss the recording handler.
  ReportDisplayFailures("framework_test");
  qWarning("and after a second call");
  // Put back before the comparison, so that messages from the rest of the run go to the usual
  // handler even when the test fails.
  qInstallMessageHandler(outer);
  // Comparing the whole list shows that each message arrived exactly once and in order, not only
  // that it arrived.
  EXPECT_EQ(seenByPrevious, (std::vector<std::string>{"a warning while running", "and after a second call"}));
}

}  // namespace
