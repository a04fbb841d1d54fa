// The About dialog as the framework builds it from its template: its 13 controls in creation
// order with the kind, id, position and size that the dialog's layout fixes, converted from
// dialog units to pixels. The expected table is written out here rather than read from the
// template, so that a slip in the template shows. The rule below the licence line sits at 101,
// two units lower than it first did, so that it no longer runs along that line's baseline.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "resources/resources.h"

namespace {

using platform::IDOK;

class TestApp : public platform::TApplication {
 public:
  TestApp() : TApplication("about_dialog_test", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

class Owner : public platform::TWindow {
 public:
  Owner() : TWindow("Owner") {
    Attr.Style = platform::WS_POPUP | platform::WS_DLGFRAME | platform::WS_THICKFRAME;
    Attr.X = 40;
    Attr.Y = 30;
    Attr.W = 660;
    Attr.H = 380;
  }
};

enum class What { Button, Icon, Left, Centre, Right, Rule };

struct Expected {
  What what;
  int id;
  const char* text;  // null where the line's wording is free
  int x, y, cx, cy;  // dialog units
};

const Expected kExpected[] = {
    {What::Button, 1, "Okay", 86, 142, 52, 13},    {What::Icon, 100, nullptr, 11, 10, 20, 22},
    {What::Right, -1, "UmbrixWin", 64, 12, 73, 9}, {What::Right, 10, "Version 1.0", 67, 22, 70, 12},
    {What::Left, 20, nullptr, 8, 93, 101, 9},      {What::Centre, -1, nullptr, 12, 67, 118, 9},
    {What::Right, -1, nullptr, 2, 48, 135, 8},     {What::Rule, -1, nullptr, 10, 101, 145, 0},
    {What::Rule, -1, nullptr, 9, 59, 127, 1},      {What::Left, -1, nullptr, 8, 102, 101, 9},
    {What::Left, -1, nullptr, 8, 111, 99, 9},      {What::Left, 101, nullptr, 6, 128, 173, 10},
    {What::Centre, -1, nullptr, 12, 75, 119, 11},
};

// Opens the About dialog over an owner window and calls inspect(dialog) once it is up; the
// dialog is closed afterwards. points, when not 0, stands in for the template's font size.
void withAboutOpen(const std::function<void(QDialog*)>& inspect, int points = 0) {
  int argc = 1;
  char name[] = "about_dialog_test";
  char* argv[] = {name, nullptr};
  QApplication qapp(argc, argv);
  TestApp app;
  registerResources();
  if (points != 0) {
    platform::DialogTemplate sized = resources::kAbout;
    sized.fontPoints = points;
    platform::RegisterDialogTemplate(sized);
  }
  Owner owner;
  ASSERT_TRUE(owner.Create());
  owner.Show(platform::SW_SHOWNORMAL);

  bool seen = false;
  QTimer::singleShot(50, [&] {
    auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dlg == nullptr) return;
    seen = true;
    inspect(dlg);
    dlg->done(IDOK);
  });
  platform::TDialog about(&owner, "ABOUT");
  EXPECT_EQ(about.Execute(), IDOK);
  EXPECT_TRUE(seen) << "the About dialog never opened";
}

TEST(AboutDialog, HasItsThirteenControlsWithTheirKindsIdsAndBoxes) {
  withAboutOpen([](QDialog* dlg) {
    const QFontMetrics fm(dlg->font());
    const int avgWidth = static_cast<int>(std::ceil(QFontMetricsF(dlg->font()).averageCharWidth()));
    const auto px = [&](int du) { return static_cast<int>(std::lround(du * avgWidth / 4.0)); };
    const auto py = [&](int du) { return static_cast<int>(std::lround(du * fm.height() / 8.0)); };
    EXPECT_EQ(dlg->size(), QSize(px(148), py(165)));
    EXPECT_EQ(dlg->font().pointSize(), 8);
    // The template's caption: no title bar shows it, but it names the dialog to the window
    // system and to a screen reader.
    EXPECT_EQ(dlg->windowTitle().toStdString(), "About UmbrixWin");

    std::vector<QWidget*> controls;
    for (QObject* o : dlg->children())
      if (auto* w = qobject_cast<QWidget*>(o); w != nullptr && w->property("controlId").isValid())
        controls.push_back(w);
    ASSERT_EQ(controls.size(), std::size(kExpected));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const Expected& e = kExpected[i];
      QWidget* w = controls[i];
      const std::string caseName = "control " + std::to_string(i + 1);
      EXPECT_EQ(w->property("controlId").toInt(), e.id) << caseName;
      EXPECT_EQ(w->pos(), QPoint(px(e.x), py(e.y))) << caseName;
      EXPECT_TRUE(w->isVisible()) << caseName;
      EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, e.what == What::Button) << caseName << ": tab stop";
      switch (e.what) {
        case What::Button: {
          auto* b = qobject_cast<QPushButton*>(w);
          ASSERT_NE(b, nullptr) << caseName;
          EXPECT_TRUE(b->isDefault()) << caseName;
          EXPECT_EQ(b->text().toStdString(), e.text) << caseName;
          EXPECT_EQ(b->size(), QSize(px(e.cx), py(e.cy))) << caseName;
          break;
        }
        case What::Icon: {
          auto* l = qobject_cast<QLabel*>(w);
          ASSERT_NE(l, nullptr) << caseName;
          EXPECT_EQ(l->pixmap().size(), QSize(32, 32)) << caseName << ": MAIN_ICON, 32 x 32";
          break;
        }
        case What::Left:
        case What::Centre:
        case What::Right: {
          auto* l = qobject_cast<QLabel*>(w);
          ASSERT_NE(l, nullptr) << caseName;
          if (e.text != nullptr) {
            EXPECT_EQ(l->text().toStdString(), e.text) << caseName;
          }
          EXPECT_FALSE(l->text().isEmpty()) << caseName;
          EXPECT_EQ(l->size(), QSize(px(e.cx), py(e.cy))) << caseName;
          const Qt::Alignment want = e.what == What::Left     ? Qt::AlignLeft
                                     : e.what == What::Centre ? Qt::AlignHCenter
                                                              : Qt::AlignRight;
          // Static text starts at the top of its box, as "Version 1.0" in a box of 12 units shows.
          EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, want) << caseName;
          EXPECT_EQ(l->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop) << caseName;
          break;
        }
        case What::Rule: {
          auto* f = qobject_cast<QFrame*>(w);
          ASSERT_NE(f, nullptr) << caseName;
          EXPECT_EQ(f->width(), px(e.cx)) << caseName;
          EXPECT_EQ(f->height(), std::max(1, py(e.cy))) << caseName;
          break;
        }
      }
    }
  });
}

// Every text, one line, is as wide as what its box shows at most, at sizes whose pixel size is
// odd and even at 96 dpi (9 pt is 12 px, as 8 pt is at 108 dpi; 6 pt is 8 px, as 8 pt is at
// 72 dpi): a box one line high that is narrower than its text wraps the last word out of sight.
TEST(AboutDialog, TextsAreWholeInTheirBoxesAtOddAndEvenPixelSizes) {
  for (const int points : {6, 7, 8, 9, 10, 12}) {
    withAboutOpen(
        [points](QDialog* dlg) {
          for (QObject* o : dlg->children()) {
            auto* l = qobject_cast<QLabel*>(o);
            if (l == nullptr || l->text().isEmpty()) continue;
            const int shown = std::min(l->width(), dlg->width() - l->x());
            EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), shown)
                << "case " << points << " pt, \"" << l->text().toStdString() << "\"";
          }
        },
        points);
  }
}

// Each rule keeps at least one clear pixel row above and below it free of the ink of every
// text whose drawn columns it crosses, in the fonts of this desktop: the texts are drawn alone
// onto white, and their dark rows compared with the rule's rows.
TEST(AboutDialog, RulesClearTheTextsTheyRunPast) {
  withAboutOpen([](QDialog* dlg) {
    std::vector<QLabel*> texts;
    std::vector<QFrame*> rules;
    for (QObject* o : dlg->children()) {
      if (auto* l = qobject_cast<QLabel*>(o); l != nullptr && !l->text().isEmpty()) texts.push_back(l);
      if (auto* f = qobject_cast<QFrame*>(o); f != nullptr && f->metaObject() == &QFrame::staticMetaObject)
        rules.push_back(f);
    }
    ASSERT_EQ(rules.size(), 2u);
    for (QLabel* l : texts) {
      QImage ink(l->size(), QImage::Format_RGB32);
      ink.fill(Qt::white);
      l->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
      for (QFrame* rule : rules) {
        const int left = std::max(rule->x(), l->x()),
                  right = std::min(rule->x() + rule->width(), l->x() + l->width());
        // The ink rows next to the rule or on it, within the columns both share.
        for (int y = rule->y() - 1; y <= rule->y() + rule->height(); ++y) {
          const int row = y - l->y();
          if (row < 0 || row >= ink.height()) continue;
          for (int x = left; x < right; ++x)
            if (qGray(ink.pixel(x - l->x(), row)) < 160) {
              ADD_FAILURE() << "case \"" << l->text().toStdString() << "\": ink at row " << y
                            << ", want none from " << rule->y() - 1 << " to " << rule->y() + rule->height()
                            << " (rule at " << rule->y() << ")";
              x = right;
              y = rule->y() + rule->height();
            }
        }
      }
    }
  });
}

}  // namespace

namespace {

// The licence line names, on hover, the place data's licences: ODbL for the zone boundaries,
// CC BY 4.0 for GeoNames.
TEST(AboutDialog, TheLicenceLineTellsThePlaceDataLicences) {
  withAboutOpen([](QDialog* dlg) {
    QWidget* licence = dlg->findChild<QWidget*>(QStringLiteral("control%1").arg(resources::kAboutLicenceId));
    ASSERT_NE(licence, nullptr);
    const QString tip = licence->toolTip();
    for (const char* needle :
         {"Open Database License", "OpenStreetMap contributors", "GeoNames", "CC BY 4.0"})
      EXPECT_TRUE(tip.contains(QLatin1String(needle))) << needle << " in " << tip.toStdString();
  });
}

}  // namespace
