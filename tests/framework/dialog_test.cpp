// Modal dialogs from named templates, offscreen: the controls built in template order with
// their ids and pixel geometry from dialog units, the ways of closing, and what stays alive
// while the dialog is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/window_p.h"

using namespace platform;

namespace {

// QApplication takes argc by reference and keeps using argc and argv for as long as it lives, so
// they sit at namespace scope instead of in the set-up function. The null entry ends the list as
// it does for main.
int qtArgc = 1;
char qtName[] = "dialog_test";
char* qtArgv[] = {qtName, nullptr};

// XPM data: 4 pixels wide, 2 high, 2 colours, 1 character per pixel. The first row reads red,
// blue, red, blue; the geometry test relies on the 4 x 2 size and on the red pixel at (0, 0).
const char* const kTinyIcon[] = {"4 2 2 1", "r c #FF0000", "b c #0000FF", "rbrb", "brbr"};

using K = DialogControl::Kind;
// Positions and sizes are in dialog units. The geometry test compares by index, so the order
// matters, and the last entry has to stay the one past the right edge: 6 + 173 = 179 against a
// template width of 148. The two frames cover a height of 0 and of 1.
const DialogControl kControls[] = {
    {K::DefPushButton, 1, "Okay", 86, 142, 52, 13, true, false},
    {K::Icon, 100, "TINY_ICON", 11, 10, 20, 22},
    {K::RText, -1, "Right", 64, 12, 73, 9},
    {K::LText, 20, "Left", 8, 93, 101, 9},
    {K::CText, -1, "Centre", 12, 67, 118, 9, false, true},
    {K::BlackFrame, -1, "", 10, 99, 145, 0},
    {K::BlackFrame, -1, "", 9, 59, 127, 1},
    {K::LText, 101, "Reaches past the right edge", 6, 128, 173, 10},
};
// The geometry test repeats the font size 8, the position 20, 37 and the size 148 x 165 as
// literals, so a change here has to be made there too.
const DialogTemplate kTemplate = {"TESTDLG", "Never shown", "Helv", 8, 20, 37, 148, 165, kControls};

// The window the dialogs belong to; counts its timer ticks.
class Owner : public TWindow {
 public:
  Owner() : TWindow("Owner") {
    Attr.Style = WS_POPUP | WS_DLGFRAME | WS_THICKFRAME;
    Attr.X = 60;
    Attr.Y = 50;
    // The size leaves room for the client point (300, 300) that the input test clicks; with a
    // smaller owner that click would miss the window and prove nothing.
    Attr.W = 500;
    Attr.H = 400;
  }
  // Counts first and then hands the message to the base class, whose result is returned, so
  // counting does not alter how the owner behaves. A press and release pair adds one click,
  // because the press alone is counted.
  bool Dispatch(Message& m) override {
    if (m.message == WM_TIMER) ++ticks;
    if (m.message == WM_LBUTTONDOWN) ++clicks;
    return TWindow::Dispatch(m);
  }
  int ticks = 0;
  int clicks = 0;
};

class TestApp : public TApplication {
 public:
  using TApplication::TApplication;
  // Does nothing because the test calls ExecDialog directly, without Run, and needs no main
  // window.
  void InitMainWindow() override {}
};

class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Qt allows one application object per process. It is created on the heap and not deleted, so
    // it outlives the widgets of all the tests.
    static QApplication* app = new QApplication(qtArgc, qtArgv);
    (void)app;
    RegisterDialogTemplate(kTemplate);
    RegisterIcon({"TINY_ICON", kTinyIcon});
  }
  void SetUp() override {
    // A hook left by an earlier test would otherwise answer the message boxes of this one.
    testhooks::messageBoxAnswer = nullptr;
    owner_ = std::make_unique<Owner>();
    ASSERT_TRUE(owner_->Create());
    owner_->Show(SW_SHOWNORMAL);
    // Waiting for exposure matters because the tests read the owner's screen position and click it
    // through its native window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner_->impl()));
  }
  void TearDown() override { owner_.reset(); }

  // Runs the template modally; inspect(dialog) is called once it is open and must close it.
  int run(const char* name, const std::function<void(QDialog*)>& inspect) {
    bool seen = false;
    QObject scope;  // cancels the timer when run returns without a dialog having opened
    // Execute blocks in its own event loop, so the inspection is queued beforehand and fires from
    // inside that loop, 30 ms on. With no modal dialog open it leaves seen false and does not call
    // inspect.
    QTimer::singleShot(30, &scope, [&] {
      auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dlg == nullptr) return;
      seen = true;
      inspect(dlg);
    });
    TDialog d(owner_.get(), name);
    const int result = d.Execute();
    // A result of -1 is the one case where no dialog is expected to have opened; any other result
    // without an inspection is a failure.
    EXPECT_TRUE(seen || result == -1) << "the dialog never opened";
    return result;
  }

  std::unique_ptr<Owner> owner_;
};

// Collects the direct children that carry a valid controlId, leaving out helper widgets.
// children() lists objects in the order they were added to the parent, which is what lets the
// caller match them to the template by index; raising or lowering a control would change that
// order.
std::vector<QWidget*> controlsOf(QDialog* dlg) {
  std::vector<QWidget*> out;
  for (QObject* o : dlg->children())
    if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w->property("controlId").isValid())
      out.push_back(w);
  return out;
}

TEST_F(Dialogs, ControlsFollowTheTemplateInOrderWithIdsAndPixelGeometry) {
  run("TESTDLG", [&](QDialog* dlg) {
    const QFontMetrics fm(dlg->font());
    // The horizontal unit is the average character width rounded up to a whole pixel before
    // scaling; rounding it any later would shift the far controls by some pixels.
    const double avgW = std::ceil(QFontMetricsF(dlg->font()).averageCharWidth());
    const double h = fm.height();
    // A horizontal unit is a quarter of the average width and a vertical one an eighth of the font
    // height. With a width of 6 and a height of 13, the button's x of 86 gives 86 * 6 / 4 = 129,
    // and its height of 13 gives 13 * 13 / 8 = 21.125, so 21.
    auto px = [&](int du) { return static_cast<int>(std::lround(du * avgW / 4)); };
    auto py = [&](int du) { return static_cast<int>(std::lround(du * h / 8)); };

    // A titleless popup with the template's size, placed from the owner's client area.
    EXPECT_TRUE(dlg->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg->isModal());
    EXPECT_EQ(dlg->size(), QSize(px(148), py(165)));
    const Point client = owner_->ClientToScreen({0, 0});
    EXPECT_EQ(dlg->pos(), QPoint(client.x + px(20), client.y + py(37)));
    // The probes sit halfway along the left and bottom edges, where no control of the template
    // reaches, so a black pixel there can come only from the border.
    const QImage look = dlg->grab().toImage();
    EXPECT_EQ(look.pixelColor(0, look.height() / 2), QColor(Qt::black)) << "thin border, left";
    EXPECT_EQ(look.pixelColor(look.width() / 2, look.height() - 1), QColor(Qt::black))
        << "thin border, bottom";
    EXPECT_NE(look.pixelColor(1, look.height() / 2), QColor(Qt::black)) << "one pixel thick";
    EXPECT_EQ(dlg->font().pointSize(), 8);
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    // Compares the families the fonts resolve to, since the requested names may be aliases and
    // need not match.
    EXPECT_EQ(QFontInfo(dlg->font()).family(), QFontInfo(sans).family())
        << "Helv is the desktop's sans-serif";

    const std::vector<QWidget*> controls = controlsOf(dlg);
    // Stops the test on a mismatch, because the loop below indexes kControls by the position of
    // the widget.
    ASSERT_EQ(controls.size(), std::size(kControls));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const DialogControl& c = kControls[i];
      QWidget* w = controls[i];
      const std::string name =
          "control " + std::to_string(i + 1) + " (" + (c.text != nullptr ? c.text : "") + ")";
      EXPECT_EQ(w->property("controlId").toInt(), c.id) << name;
      EXPECT_EQ(w->pos(), QPoint(px(c.x), py(c.y))) << name;
      switch (c.kind) {
        case K::DefPushButton: {
          auto* b = qobject_cast<QPushButton*>(w);
          ASSERT_NE(b, nullptr) << name;
          EXPECT_TRUE(b->isDefault()) << name;
          EXPECT_EQ(b->text(), "Okay");
          EXPECT_EQ(b->size(), QSize(px(c.cx), py(c.cy))) << name;
          break;
        }
        case K::Icon: {
          auto* l = qobject_cast<QLabel*>(w);
          ASSERT_NE(l, nullptr) << name;
          // An icon control takes the picture's own size.
          EXPECT_EQ(l->size(), QSize(4, 2)) << name;
          EXPECT_EQ(l->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red)) << name;
          break;
        }
        case K::LText:
        case K::CText:
        case K::RText: {
          auto* l = qobject_cast<QLabel*>(w);
          ASSERT_NE(l, nullptr) << name;
          EXPECT_EQ(l->text(), c.text) << name;
          EXPECT_EQ(l->size(), QSize(px(c.cx), py(c.cy))) << name;
          const Qt::Alignment want = c.kind == K::LText   ? Qt::AlignLeft
                                     : c.kind == K::CText ? Qt::AlignHCenter
                                                          : Qt::AlignRight;
          // The mask drops the vertical alignment bits, which the template kinds say nothing
          // about.
          EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, want) << name;
          break;
        }
        case K::BlackFrame: {
          auto* f = qobject_cast<QFrame*>(w);
          ASSERT_NE(f, nullptr) << name;
          EXPECT_EQ(f->width(), px(c.cx)) << name;
          // The frame with cy 0 scales to 0 and must be raised to 1. The one with cy 1 is scaled
          // as usual: with a font height of 13 it is 1.625, so 2 pixels.
          EXPECT_EQ(f->height(), std::max(1, py(c.cy))) << name << ": a rule of no height is one pixel";
          break;
        }
      }
    }
    // Only the push button takes focus by tabbing.
    for (QWidget* w : controls) {
      const bool isButton = qobject_cast<QPushButton*>(w) != nullptr;
      EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, isButton) << w->objectName().toStdString();
    }
    // The last text reaches past the right edge and is cut off there.
    QWidget* wide = controls.back();
    EXPECT_GT(wide->geometry().right(), dlg->width());
    // visibleRegion is clipped by the parent, while width() is the control's full size, so the
    // difference between them is the part cut off.
    EXPECT_LT(wide->visibleRegion().boundingRect().width(), wide->width());
    // Ends the loop inside Execute; without it run would not return.
    dlg->done(IDOK);
  });
}

// An owner partly off the screen's right or bottom edge, or its left and top: the box, whose
// button is the only way to close it with the pointer, opens wholly on the screen's free area.
TEST_F(Dialogs, OpensOnTheScreenWhenItsOwnerIsPartlyOffIt) {
  // The free area leaves out panels and docks. QRect::right() and bottom() name the last pixel
  // inside, so the first case leaves a strip of about 20 pixels of the owner on the screen.
  const QRect free = owner_->impl()->screen()->availableGeometry();
  const struct {
    const char* name;
    int x, y;
  } cases[] = {
      {"a grip left at the right", free.right() - 20, free.top() + 20},
      {"near the bottom", free.left() + 20, free.bottom() - 60},
      {"off the left and top", free.left() - 400, free.top() - 300},
  };
  for (const auto& c : cases) {
    // SWP_NOSIZE makes the two zero sizes irrelevant: the owner is moved and keeps its 500 x 400.
    DeferBatch* batch = DeferWindowPos(BeginDeferWindowPos(1), owner_.get(), c.x, c.y, 0, 0, SWP_NOSIZE);
    ASSERT_TRUE(EndDeferWindowPos(batch));
    QRect shown;
    run("TESTDLG", [&](QDialog* dlg) {
      shown = dlg->frameGeometry();
      dlg->done(IDOK);
    });
    // contains() holds only when the whole rectangle lies inside, so a box hanging over by one
    // pixel fails.
    EXPECT_TRUE(free.contains(shown))
        << c.name << ": the box at " << shown.x() << ", " << shown.y() << " (" << shown.width() << " x "
        << shown.height() << "), the free area " << free.width() << " x " << free.height();
  }
}

// Each case opens a new dialog and compares what Execute returns. The template has no cancel
// button, so IDCANCEL for Escape and for the close request has to come from the dialog itself, not
// from a control.
TEST_F(Dialogs, EnterEscapeTheButtonAndACloseRequestEachCloseIt) {
  const struct {
    const char* name;
    std::function<void(QDialog*)> close;
    int want;
  } cases[] = {
      {"Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); }, IDOK},
      {"keypad Enter", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Enter); }, IDOK},
      {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL},
      {"Okay button", [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(), Qt::LeftButton); },
       IDOK},
      {"close request", [](QDialog* d) { d->close(); }, IDCANCEL},
  };
  for (const auto& c : cases) {
    const int got = run("TESTDLG", c.close);
    EXPECT_EQ(got, c.want) << "case " << c.name << " want " << c.want << " got " << got;
  }
}

TEST_F(Dialogs, OwnerKeepsTickingButTakesNoInputWhileOpen) {
  ASSERT_TRUE(owner_->SetTimer(1, 10));
  const int b = owner_->impl()->border();
  int ticksWhileOpen = 0;
  // Starts at -1 so that the comparison with 0 fails if the inspection did not run.
  int clicksWhileOpen = -1;
  run("TESTDLG", [&](QDialog* dlg) {
    const int before = owner_->ticks;
    // At 10 ms a tick, 120 ms would give about 12; the test asks for more than 3, which leaves
    // slack for a loaded machine.
    QTest::qWait(120);
    ticksWhileOpen = owner_->ticks - before;
    // Through the window system, as a user's click comes.
    QTest::mouseClick(owner_->impl()->windowHandle(), Qt::LeftButton, {}, QPoint(b + 300, b + 300));
    clicksWhileOpen = owner_->clicks;
    dlg->done(IDOK);
  });
  EXPECT_GT(ticksWhileOpen, 3);
  EXPECT_EQ(clicksWhileOpen, 0);
  QTest::mouseClick(owner_->impl()->windowHandle(), Qt::LeftButton, {}, QPoint(b + 300, b + 301));
  EXPECT_EQ(owner_->clicks, 1) << "the same click reaches the owner once the dialog is closed";
}

TEST_F(Dialogs, UnknownTemplateIsReportedAndGivesMinusOne) {
  // Static so that the hook's lambda, which captures nothing, can write to it; it is cleared
  // because it keeps its value if the test is repeated in one process.
  static std::string reported;
  reported.clear();
  testhooks::messageBoxAnswer = [](std::string_view text, std::string_view, std::uint32_t) {
    reported = std::string(text);
    return IDOK;
  };
  EXPECT_EQ(run("NO_SUCH_DIALOG", [](QDialog*) {}), -1);
  EXPECT_NE(reported.find("NO_SUCH_DIALOG"), std::string::npos) << reported;
}

TEST_F(Dialogs, ExecDialogDisposesOfTheDialogObject) {
  // Counts deaths in an int outside the object, which can still be read once the dialog is gone.
  struct Counted : TDialog {
    Counted(TWindow* parent, int* deaths) : TDialog(parent, "TESTDLG"), deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int* deaths_;
  };
  TestApp app("TestApp", qtArgc, qtArgv, SW_SHOWNORMAL);
  int deaths = 0;
  // Queued before ExecDialog, which blocks until the dialog closes; Escape then closes it from
  // inside its loop.
  QTimer::singleShot(30, [] {
    if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      QTest::keyClick(dlg, Qt::Key_Escape);
  });
  EXPECT_EQ(app.ExecDialog(new Counted(owner_.get(), &deaths)), IDCANCEL);
  // Exactly one: 0 would mean the dialog was leaked. The test itself does not delete it, since
  // ExecDialog takes it over.
  EXPECT_EQ(deaths, 1);
}

}  // namespace
