// Modal dialogs built from named templates, with dialog units converted through the dialog
// font, and the registries of templates and icons.
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QtMath>
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "framework/window_p.h"

namespace platform {

namespace {

std::map<std::string, DialogTemplate, std::less<>>& templates() {
  static std::map<std::string, DialogTemplate, std::less<>> registry;
  return registry;
}

std::map<std::string, const char* const*, std::less<>>& icons() {
  static std::map<std::string, const char* const*, std::less<>> registry;
  return registry;
}

// Tooltips of controls, by template name and control id.
std::map<std::pair<std::string, int>, QString>& toolTips() {
  static std::map<std::pair<std::string, int>, QString> registry;
  return registry;
}

// The desktop's sans-serif font stands in for the old "Helv" (and for an unknown face).
QFont dialogFont(const DialogTemplate& t) {
  QFont f;
  const std::string_view face = t.fontFace != nullptr ? t.fontFace : "";
  f.setFamily(face.empty() || face == "Helv" || face == "MS Sans Serif"
                  ? QStringLiteral("Sans Serif")
                  : QString::fromUtf8(face.data(), qsizetype(face.size())));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSize(t.fontPoints > 0 ? t.fontPoints : 8);
  return f;
}

// Dialog units to pixels: x in quarters of the font's average character width, y in eighths of
// its height, rounded to the nearest pixel.
struct DialogUnits {
  int avgWidth;
  int height;
  int x(int du) const { return (du * avgWidth * 2 + (du >= 0 ? 4 : -4)) / 8; }
  int y(int du) const { return (du * height + (du >= 0 ? 4 : -4)) / 8; }
};

// A titleless popup with a thin black border; every way of closing it gives a command id.
class TemplateDialog : public QDialog {
 public:
  explicit TemplateDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {}
  void reject() override { done(IDCANCEL); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

void build(TemplateDialog& dlg, const DialogTemplate& t, const DialogUnits& du) {
  for (const DialogControl& c : t.controls) {
    const QString text = QString::fromUtf8(c.text != nullptr ? c.text : "");
    const QRect box(du.x(c.x), du.y(c.y), du.x(c.cx), du.y(c.cy));
    QWidget* w = nullptr;
    switch (c.kind) {
      case DialogControl::Kind::DefPushButton: {
        auto* b = new QPushButton(text, &dlg);
        b->setDefault(true);
        b->setGeometry(box);
        const int id = c.id;
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, id] { dlg.done(id); });
        w = b;
        break;
      }
      case DialogControl::Kind::Icon: {
        auto* l = new QLabel(&dlg);
        const auto it = icons().find(std::string_view(c.text != nullptr ? c.text : ""));
        if (it != icons().end()) {
          l->setPixmap(QPixmap(it->second));
          l->setFixedSize(l->pixmap().size());  // an icon control takes its picture's size
        }
        l->move(box.topLeft());
        if (it == icons().end()) l->resize(box.size());
        w = l;
        break;
      }
      case DialogControl::Kind::LText:
      case DialogControl::Kind::CText:
      case DialogControl::Kind::RText: {
        auto* l = new QLabel(text, &dlg);
        const Qt::Alignment h = c.kind == DialogControl::Kind::LText   ? Qt::AlignLeft
                                : c.kind == DialogControl::Kind::CText ? Qt::AlignHCenter
                                                                       : Qt::AlignRight;
        l->setAlignment(h | Qt::AlignTop);
        l->setWordWrap(true);  // static text breaks at word boundaries and is clipped below
        l->setGeometry(box);
        w = l;
        break;
      }
      case DialogControl::Kind::BlackFrame: {
        // A black outline; a rule of zero height is still one pixel.
        auto* f = new QFrame(&dlg);
        f->setFrameStyle(QFrame::Box | QFrame::Plain);
        f->setLineWidth(1);
        QPalette pal = f->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        f->setPalette(pal);
        f->setGeometry(box.x(), box.y(), std::max(1, box.width()), std::max(1, box.height()));
        w = f;
        break;
      }
    }
    if (const auto tip = toolTips().find({std::string(t.name != nullptr ? t.name : ""), c.id});
        tip != toolTips().end())
      w->setToolTip(tip->second);
    w->setObjectName(QStringLiteral("control%1").arg(c.id));
    w->setProperty("controlId", c.id);
    w->setFocusPolicy(c.tabStop ? Qt::TabFocus : Qt::NoFocus);
    if (c.kind == DialogControl::Kind::DefPushButton) w->setFocusPolicy(Qt::StrongFocus);
  }
}

}  // namespace

void RegisterDialogTemplate(const DialogTemplate& t) {
  templates()[t.name] = t;
}
void RegisterIcon(const IconResource& icon) {
  icons()[icon.name] = icon.xpm;
}
void RegisterControlToolTip(std::string_view templateName, int controlId, std::string_view text) {
  const std::pair<std::string, int> key(std::string(templateName), controlId);
  if (text.empty())
    toolTips().erase(key);
  else
    toolTips()[key] = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

TDialog::TDialog(TWindow* parent, const char* templateName)
    : parent_(parent), templateName_(templateName != nullptr ? templateName : "") {}

TDialog::~TDialog() = default;

int TDialog::Execute() {
  const auto it = templates().find(templateName_);
  WindowImpl* owner = parent_ != nullptr ? parent_->impl() : nullptr;
  if (it == templates().end()) {
    const std::string title = parent_ != nullptr ? parent_->title() : std::string("Dialog");
    MessageBox(parent_, "The dialog \"" + templateName_ + "\" could not be created: no such template.", title,
               MB_OK | MB_ICONSTOP);
    return -1;
  }
  const DialogTemplate& t = it->second;
  TemplateDialog dlg(owner);
  dlg.setObjectName(QString::fromStdString(templateName_));
  dlg.setWindowTitle(QString::fromUtf8(t.caption != nullptr ? t.caption : ""));
  dlg.setFont(dialogFont(t));
  const QFontMetrics fm(dlg.font());
  // The average character width rounded up, never down: QFontMetrics rounds it to the nearest
  // pixel, up to half a pixel short of the font's own (at an even pixel size, such as 8 pt at
  // 72 or 90 dpi), and a box of 25 such characters would be narrower than the text laid out
  // for it, whose last word would wrap out of sight.
  const DialogUnits du{qCeil(QFontMetricsF(dlg.font()).averageCharWidth()), fm.height()};
  build(dlg, t, du);
  dlg.setFixedSize(du.x(t.cx), du.y(t.cy));
  // The template's position counts from the owner's client area, moved onto the free area of the
  // screen it falls on (else the owner's): an owner partly off a screen's edge would leave the
  // box and its button out of sight, and the owner takes no input until the box is closed.
  QPoint origin(0, 0);
  if (owner != nullptr) origin = owner->mapToGlobal(owner->clientRect().topLeft());
  QRect box(origin + QPoint(du.x(t.x), du.y(t.y)), dlg.size());
  // Among the owner's desktop's screens only: another X screen of the server (DISPLAY=:0.1 beside
  // :0.0) counts from its own (0, 0), and the box cannot go there.
  QScreen* home = owner != nullptr ? owner->screen() : nullptr;
  const QScreen* screen =
      home != nullptr ? home->virtualSiblingAt(box.center()) : QGuiApplication::screenAt(box.center());
  if (screen == nullptr) screen = home;
  if (screen != nullptr) {
    const QRect free = screen->availableGeometry();
    box.moveLeft(std::max(free.left(), std::min(box.left(), free.right() + 1 - box.width())));
    box.moveTop(std::max(free.top(), std::min(box.top(), free.bottom() + 1 - box.height())));
  }
  dlg.move(box.topLeft());
  // A nested loop: the owner takes no input meanwhile, but its timers keep ticking.
  DispatchScope scope;
  return dlg.exec();
}

}  // namespace platform
