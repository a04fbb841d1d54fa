// Windows over Qt Widgets: the frameless widget behind a TWindow, its frame, client surface,
// timers, mouse, capture and cursors, and the translation of Qt events into messages.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <vector>

#include "framework/window_p.h"

namespace platform {

namespace testhooks {
int timerRefusals = 0;
bool failBeginDefer = false;
bool failDeferPos = false;
int (*messageBoxAnswer)(std::string_view text, std::string_view title, std::uint32_t flags) = nullptr;
std::uint16_t (*menuChoice)(const PopupMenu& menu, Point screen) = nullptr;
}  // namespace testhooks

namespace {

// A posted message on its way through the Qt event queue.
class MessageEvent : public QEvent {
 public:
  static QEvent::Type type() {
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
  }
  explicit MessageEvent(const Message& m) : QEvent(type()), msg(m) {}
  Message msg;
};

// Window classes by name: registered once, shared by every later window of that name.
std::map<std::string, WindowClass>& classRegistry() {
  static std::map<std::string, WindowClass> registry;
  return registry;
}

int dispatchDepth = 0;
std::vector<TWindow*>& pendingDeletes() {
  static std::vector<TWindow*> list;
  return list;
}

void flushPendingDeletes() {
  // A destructor may close further windows; take the list each round.
  while (!pendingDeletes().empty()) {
    std::vector<TWindow*> now;
    now.swap(pendingDeletes());
    for (TWindow* w : now) delete w;
  }
}

std::int16_t clamp16(int v) {
  return static_cast<std::int16_t>(std::clamp(v, int{std::numeric_limits<std::int16_t>::min()},
                                              int{std::numeric_limits<std::int16_t>::max()}));
}

// Frame thickness for a window style: a sizing frame and a dialog frame share one line, as the
// defaults of the window size count it (frame + dialog frame - 1 on each side).
int frameFor(std::uint32_t style) {
  const bool thick = (style & WS_THICKFRAME) != 0;
  const bool dlg = (style & WS_DLGFRAME) != 0;
  if (thick && dlg)
    return GetSystemMetrics(Metric::FrameWidth) + GetSystemMetrics(Metric::DialogFrameWidth) - 1;
  if (thick) return GetSystemMetrics(Metric::FrameWidth);
  if (dlg) return GetSystemMetrics(Metric::DialogFrameWidth);
  return 0;
}

QColor qcolour(Colour c) {
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The virtual-key code of a Qt key, or 0 for a key without one.
std::uint16_t virtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Menu:
      return VK_APPS;
    default:
      return 0;
  }
}

std::int32_t modifierKeys(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? MK_SHIFT : 0) | (m & Qt::ControlModifier ? MK_CONTROL : 0) |
         (m & Qt::AltModifier ? MK_ALT : 0);
}

bool onWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace

// ---- Dispatch scope and deferred deletes ------------------------------------------------------

DispatchScope::DispatchScope() {
  ++dispatchDepth;
}
DispatchScope::~DispatchScope() {
  if (--dispatchDepth == 0) flushPendingDeletes();
}
bool DispatchScope::active() {
  return dispatchDepth > 0;
}

void deleteWhenIdle(TWindow* w) {
  if (DispatchScope::active()) {
    if (std::find(pendingDeletes().begin(), pendingDeletes().end(), w) == pendingDeletes().end())
      pendingDeletes().push_back(w);
  } else {
    delete w;
  }
}

Qt::CursorShape cursorShape(Cursor c) {
  switch (c) {
    case Cursor::Hourglass:
      return Qt::WaitCursor;
    case Cursor::None:
      return Qt::BlankCursor;
    case Cursor::Arrow:
      break;
  }
  return Qt::ArrowCursor;
}

// ---- WindowImpl ---------------------------------------------------------------------------

WindowImpl::WindowImpl(TWindow* owner, const std::string& className, const WindowClass& wc)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      owner_(owner),
      className_(className),
      border_(frameFor(owner->Attr.Style)),
      sizable_((owner->Attr.Style & WS_THICKFRAME) != 0),
      background_(wc.background) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);  // moves without a button pressed are messages too
  setWindowTitle(QString::fromStdString(owner->title()));
  setMinimumSize(2 * border_ + 1, 2 * border_ + 1);
  setClassCursor(wc.cursor);
  // Queued: Qt moves its windows off a removed screen after the signal. A Wayland compositor
  // places windows itself.
  if (onWayland()) return;
  const auto changed = [this] {
    QCoreApplication::postEvent(this, new MessageEvent({WM_DISPLAYCHANGE, 0, 0}));
  };
  const auto watch = [this, changed](QScreen* s) { connect(s, &QScreen::geometryChanged, this, changed); };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
}

WindowImpl::~WindowImpl() = default;

QRect WindowImpl::clientRect() const {
  return QRect(border_, border_, std::max(0, width() - 2 * border_), std::max(0, height() - 2 * border_));
}

void WindowImpl::detach() {
  owner_ = nullptr;
  stopAllTimers();
  releaseCapture();
}

bool WindowImpl::deliver(Message msg) {
  if (owner_ == nullptr) return false;
  DispatchScope scope;
  return owner_->Dispatch(msg);
}

bool WindowImpl::startTimer(int id, int milliseconds) {
  timers_[id].start(milliseconds, this);
  return timers_[id].isActive();
}

void WindowImpl::stopTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second.stop();
  timers_.erase(it);
}

void WindowImpl::stopAllTimers() {
  for (auto& [id, timer] : timers_) timer.stop();
  timers_.clear();
}

void WindowImpl::setClassCursor(Cursor c) {
  classCursor_ = c;
  setCursor(cursorShape(c));
}

void WindowImpl::invalidate() {
  needsPaint_ = true;
  update();
}

std::uint16_t WindowImpl::sizeType() const {
  if (isMinimized()) return SIZE_MINIMIZED;
  if (isMaximized() || isFullScreen()) return SIZE_MAXIMIZED;  // full screen keeps the restored place too
  return SIZE_RESTORED;
}

Point WindowImpl::clientPoint(const QMouseEvent* e) const {
  const QPoint local = mapFromGlobal(e->globalPosition().toPoint());
  return {clamp16(local.x() - border_), clamp16(local.y() - border_)};
}

Qt::Edges WindowImpl::frameEdges(QPoint p) const {
  Qt::Edges edges;
  if (!sizable_ || border_ == 0 || clientRect().contains(p)) return edges;
  // A corner is grabbed over a longer stretch of the frame on both sides, so it can be hit.
  const int corner = std::max(border_ * 4, 16);
  const int w = width(), h = height();
  if (p.y() < border_ || p.y() >= h - border_) {
    edges |= p.y() < border_ ? Qt::TopEdge : Qt::BottomEdge;
    if (p.x() < corner) edges |= Qt::LeftEdge;
    if (p.x() >= w - corner) edges |= Qt::RightEdge;
  }
  if (p.x() < border_ || p.x() >= w - border_) {
    edges |= p.x() < border_ ? Qt::LeftEdge : Qt::RightEdge;
    if (p.y() < corner) edges |= Qt::TopEdge;
    if (p.y() >= h - corner) edges |= Qt::BottomEdge;
  }
  // A window narrower than two corners: the nearer side wins.
  if ((edges & Qt::LeftEdge) && (edges & Qt::RightEdge))
    edges &= ~(p.x() < w / 2 ? Qt::RightEdge : Qt::LeftEdge);
  if ((edges & Qt::TopEdge) && (edges & Qt::BottomEdge))
    edges &= ~(p.y() < h / 2 ? Qt::BottomEdge : Qt::TopEdge);
  return edges;
}

void WindowImpl::setFine(QImage picture, QPoint at) {
  const auto covered = [this] {
    const QSizeF size = fine_.deviceIndependentSize();
    return QRect(fineAt_, QSize(qCeil(size.width()), qCeil(size.height())));
  };
  QRect shown = fine_.isNull() ? QRect() : covered();
  fine_ = std::move(picture);
  fineAt_ = at;
  if (!fine_.isNull()) shown |= covered();
  if (!shown.isEmpty()) showClientPart(shown);
}

bool WindowImpl::event(QEvent* e) {
  // A blocked window drops the pointer events its grab would take: the box (and every other
  // program) would get no click while it is open. The grab comes back when it closes, so a drag
  // goes on, or ends at the next pointer event if its release was lost (dropLostReleases).
  if (e->type() == QEvent::WindowBlocked && QWidget::mouseGrabber() == this) {
    releaseMouse();
    captureHeldBack_ = true;
  } else if (e->type() == QEvent::WindowUnblocked && captureHeldBack_) {
    captureHeldBack_ = false;
    grabMouse();
  }
  return QWidget::event(e);
}

void WindowImpl::capture() {
  captureHeldBack_ = false;
  grabMouse();
}

void WindowImpl::releaseCapture() {
  captureHeldBack_ = false;
  if (QWidget::mouseGrabber() == this) releaseMouse();
}

void WindowImpl::paintEvent(QPaintEvent* e) {
  // Another screen (or scale) since the last paint: the fine picture is drawn again at the
  // new ratio by a whole Paint.
  const double ratio = devicePixelRatioF();
  if (ratio != paintedRatio_) {
    paintedRatio_ = ratio;
    fine_ = QImage();
    needsPaint_ = true;
  }
  if (needsPaint_ && owner_ != nullptr && !backing_.isNull()) {
    needsPaint_ = false;
    backing_.fill(qcolour(background_));
    Surface dc(&backing_);
    DispatchScope scope;
    owner_->Paint(dc);
  }
  QPainter p(this);
  notePaint(p.isActive());
  if (border_ > 0 && !clientRect().contains(e->rect())) {
    // The sizing frame: a dark outer line (the dialog frame), then light grey up to the
    // client area. Drawing into the client area alone does not repaint it.
    const QColor grey(0xC0, 0xC0, 0xC0);
    const int w = width(), h = height(), b = border_;
    p.fillRect(0, 0, w, b, grey);
    p.fillRect(0, h - b, w, b, grey);
    p.fillRect(0, b, b, h - 2 * b, grey);
    p.fillRect(w - b, b, b, h - 2 * b, grey);
    // Filled, not stroked: a pen's line is centred on the pixel's edge, and at two device
    // pixels to one it missed the outermost device pixel on the right and bottom.
    const QColor dark(0x40, 0x40, 0x40);
    p.fillRect(0, 0, w, 1, dark);
    p.fillRect(0, h - 1, w, 1, dark);
    p.fillRect(0, 0, 1, h, dark);
    p.fillRect(w - 1, 0, 1, h, dark);
  }
  p.drawImage(border_, border_, backing_);
  if (!fine_.isNull()) {
    const QPointF at = QPointF(clientRect().topLeft() + fineAt_);
    if (e->rect().intersects(QRectF(at, fine_.deviceIndependentSize()).toAlignedRect()))
      p.drawImage(at, fine_);
  }
}

void WindowImpl::settleLater() {
  if (settling_) return;
  settling_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        settling_ = false;
        if (owner_ != nullptr && sizeType() == SIZE_RESTORED)
          settled_ = QRect(owner_->Attr.X, owner_->Attr.Y, owner_->Attr.W, owner_->Attr.H);
      },
      Qt::QueuedConnection);
}

void WindowImpl::resizeEvent(QResizeEvent*) {
  const QRect c = clientRect();
  if (backing_.size() != c.size()) {
    backing_ = QImage(c.size(), QImage::Format_RGB32);
    backing_.fill(qcolour(background_));
    fine_ = QImage();
  }
  invalidate();  // the class redraws the whole window on any resize
  deliver({WM_SIZE, sizeType(), makeLParam(clamp16(c.width()), clamp16(c.height()))});
  settleLater();
}

void WindowImpl::moveEvent(QMoveEvent*) {
  const QPoint origin = mapToGlobal(QPoint(border_, border_));
  deliver({WM_MOVE, 0, makeLParam(clamp16(origin.x()), clamp16(origin.y()))});
  settleLater();
}

void WindowImpl::closeEvent(QCloseEvent* e) {
  // The window system's close request becomes a message; the window goes only through
  // CloseWindow (or the default handling of WM_CLOSE, which calls it).
  e->ignore();
  deliver({WM_CLOSE, 0, 0});
}

void WindowImpl::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange) {
    // Maximized or full screen: the place and size it had restored (see settled_).
    if (sizeType() == SIZE_MAXIMIZED && owner_ != nullptr && settled_.isValid())
      owner_->Attr = {owner_->Attr.Style, settled_.x(), settled_.y(), settled_.width(), settled_.height()};
    const QRect c = clientRect();
    deliver({WM_SIZE, sizeType(), makeLParam(clamp16(c.width()), clamp16(c.height()))});
    // The place too: a window manager may move the window before it tells the new state (icewm
    // does), so that a restored window's move came while it was still maximized.
    moveEvent(nullptr);
    // Out of minimised: what was left undrawn meanwhile (OutOfSight) is painted now, also where
    // the window system sends no expose for it.
    if (!isMinimized() && needsPaint_) update();
  }
}

void WindowImpl::timerEvent(QTimerEvent* e) {
  for (const auto& [id, timer] : timers_) {
    if (timer.timerId() == e->timerId()) {
      deliver({WM_TIMER, static_cast<std::uint16_t>(id), 0});
      return;
    }
  }
  QWidget::timerEvent(e);
}

void WindowImpl::customEvent(QEvent* e) {
  if (e->type() == MessageEvent::type()) deliver(static_cast<MessageEvent*>(e)->msg);
}

bool WindowImpl::nonClient(const QMouseEvent* e) const {
  return QWidget::mouseGrabber() != this && !clientRect().contains(e->position().toPoint());
}

void WindowImpl::dropLostReleases(const QMouseEvent* e) {
  if (resizing_ && !(e->buttons() & Qt::LeftButton)) resizing_ = {};
  if (rightDown_ && !(e->buttons() & Qt::RightButton)) {
    rightDown_ = false;
    const Point p = clientPoint(e);
    deliver({WM_RBUTTONUP, 0, makeLParam(p.x, p.y)});
  }
}

void WindowImpl::mousePressEvent(QMouseEvent* e) {
  dropLostReleases(e);
  if (nonClient(e)) {
    // The sizing frame: the window system resizes where it can, else we follow the pointer.
    const Qt::Edges edges = frameEdges(e->position().toPoint());
    if (edges && e->button() == Qt::LeftButton &&
        !(windowHandle() != nullptr && windowHandle()->startSystemResize(edges))) {
      resizing_ = edges;
      resizeStart_ = e->globalPosition().toPoint();
      resizeGeometry_ = geometry();
    }
    return;
  }
  const Point p = clientPoint(e);
  if (e->button() == Qt::LeftButton) {
    deliver({WM_LBUTTONDOWN, static_cast<std::uint16_t>(modifierKeys(e->modifiers())), makeLParam(p.x, p.y)});
  } else if (e->button() == Qt::MiddleButton) {
    deliver({WM_MBUTTONDOWN, 0, makeLParam(p.x, p.y)});
  } else if (e->button() == Qt::RightButton) {
    // A Wayland client cannot place its own window: the drag goes to the compositor.
    if (onWayland() && windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    rightDown_ = true;
    deliver({WM_RBUTTONDOWN, 0, makeLParam(p.x, p.y)});
  }
}

void WindowImpl::mouseReleaseEvent(QMouseEvent* e) {
  if (resizing_ && e->button() == Qt::LeftButton) {
    resizing_ = {};
    return;
  }
  if (e->button() == Qt::RightButton) rightDown_ = false;
  if (nonClient(e)) return;
  if (e->button() == Qt::RightButton) {
    const Point p = clientPoint(e);
    deliver({WM_RBUTTONUP, 0, makeLParam(p.x, p.y)});
  }
}

void WindowImpl::mouseMoveEvent(QMouseEvent* e) {
  dropLostReleases(e);
  if (resizing_) {
    const QPoint d = e->globalPosition().toPoint() - resizeStart_;
    QRect g = resizeGeometry_;
    const int minSide = 2 * border_ + 1;
    if (resizing_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minSide + 1));
    if (resizing_ & Qt::RightEdge) g.setRight(std::max(g.right() + d.x(), g.left() + minSide - 1));
    if (resizing_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minSide + 1));
    if (resizing_ & Qt::BottomEdge) g.setBottom(std::max(g.bottom() + d.y(), g.top() + minSide - 1));
    setGeometry(g);
    return;
  }
  if (nonClient(e)) {
    setCursor(frameCursor(frameEdges(e->position().toPoint())));
    return;
  }
  if (cursor().shape() != cursorShape(classCursor_)) setCursor(cursorShape(classCursor_));
  const Point p = clientPoint(e);
  deliver({WM_MOUSEMOVE, 0, makeLParam(p.x, p.y)});
}

void WindowImpl::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  deliver({WM_MOUSELEAVE, 0, 0});
}

void WindowImpl::keyPressEvent(QKeyEvent* e) {
  const std::uint16_t vk = virtualKey(e->key());
  if (vk == 0 || !deliver({WM_KEYDOWN, vk, modifierKeys(e->modifiers())})) e->ignore();
}

Qt::CursorShape WindowImpl::frameCursor(Qt::Edges edges) const {
  const bool horizontal = (edges & (Qt::LeftEdge | Qt::RightEdge)) != 0;
  const bool vertical = (edges & (Qt::TopEdge | Qt::BottomEdge)) != 0;
  if (horizontal && vertical)
    return edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)
               ? Qt::SizeFDiagCursor
               : Qt::SizeBDiagCursor;
  if (horizontal) return Qt::SizeHorCursor;
  if (vertical) return Qt::SizeVerCursor;
  return cursorShape(classCursor_);  // a frame that does not size
}

// ---- TWindow ----------------------------------------------------------------------------------

TWindow::TWindow(const char* title)
    : title_(title != nullptr ? title : ""), application_(currentApplication()) {}

TWindow::~TWindow() {
  if (application_ != nullptr && application_->MainWindow == this) application_->MainWindow = nullptr;
  pendingDeletes().erase(std::remove(pendingDeletes().begin(), pendingDeletes().end(), this),
                         pendingDeletes().end());
  if (impl_) {
    impl_->detach();
    impl_->hide();
    // The widget may be in the middle of one of its own event handlers.
    if (DispatchScope::active())
      impl_.release()->deleteLater();
    else
      impl_.reset();
  }
}

const char* TWindow::GetClassName() {
  return "TWindow";
}
void TWindow::GetWindowClass(WindowClass& wc) {
  wc = WindowClass{};
}
void TWindow::SetupWindow() {}
void TWindow::Paint(Surface&) {}
bool TWindow::CanClose() {
  return true;
}

bool TWindow::Dispatch(Message& msg) {
  switch (msg.message) {
    case WM_SIZE:
      // The window system's outer size, whatever the message says (Move posts it with zero).
      // Not while maximized or full screen, as for WM_MOVE: a restored-size message posted then
      // (by a drag's final move) would put the screen's size beside the restored place.
      if (msg.wParam == SIZE_RESTORED && impl_ && !impl_->isMinimized() && !impl_->isMaximized() &&
          !impl_->isFullScreen()) {
        const QRect outer = impl_->frameGeometry();
        Attr.W = outer.width();
        Attr.H = outer.height();
      }
      return true;
    case WM_MOVE:
      // A Wayland compositor does not tell a client where its window is (Qt reports 0, 0
      // there): the place kept is the last one asked for, from Attr or EndDeferWindowPos.
      if (impl_ && !impl_->isMinimized() && !impl_->isMaximized() && !impl_->isFullScreen() && !onWayland()) {
        const QRect outer = impl_->frameGeometry();
        Attr.X = outer.x();
        Attr.Y = outer.y();
      }
      return true;
    case WM_CLOSE:
      CloseWindow();
      return true;
    default:
      return false;
  }
}

bool TWindow::Create() {
  if (impl_) return true;
  if (application_ == nullptr) application_ = currentApplication();
  const std::string name = GetClassName();
  auto& registry = classRegistry();
  auto it = registry.find(name);
  if (it == registry.end()) {
    WindowClass wc;
    GetWindowClass(wc);
    it = registry.emplace(name, wc).first;
  }
  impl_ = std::make_unique<WindowImpl>(this, name, it->second);
  impl_->setGeometry(Attr.X, Attr.Y, std::max(Attr.W, impl_->minimumWidth()),
                     std::max(Attr.H, impl_->minimumHeight()));
  // Qt sends the first resize only when the widget is shown; the client surface is usable now.
  const QRect c = impl_->clientRect();
  impl_->backing() = QImage(c.size(), QImage::Format_RGB32);
  impl_->backing().fill(qcolour(it->second.background));
  // SetupWindow may close the window; the object then goes when the scope ends.
  bool made = false;
  {
    DispatchScope scope;
    SetupWindow();
    made = exists();
  }
  return made;
}

void TWindow::CloseWindow() {
  if (!CanClose()) return;
  const bool wasMain = application_ != nullptr && application_->MainWindow == this;
  if (impl_) {
    impl_->detach();
    impl_->hide();
    impl_.release()->deleteLater();
  }
  if (wasMain) mainWindowDestroyed(application_);
  deleteWhenIdle(this);
}

bool TWindow::exists() const {
  return impl_ != nullptr;
}

Rect TWindow::GetWindowRect() const {
  if (!impl_) return {Attr.X, Attr.Y, Attr.X + Attr.W, Attr.Y + Attr.H};
  // The native window's: when the window manager refuses a move (icewm keeps a window from
  // leaving the screen) to where the window already is, Qt corrects the native window's place
  // but leaves the widget's at the one asked for.
  const QWindow* native = impl_->windowHandle();
  QRect g = native != nullptr ? native->frameGeometry() : impl_->frameGeometry();
  if (onWayland()) g.moveTopLeft({Attr.X, Attr.Y});  // the place asked for (see WM_MOVE)
  return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

Rect TWindow::GetClientRect() const {
  if (!impl_) {
    const int b = frameFor(Attr.Style);
    return {0, 0, std::max(0, Attr.W - 2 * b), std::max(0, Attr.H - 2 * b)};
  }
  const QRect c = impl_->clientRect();
  return {0, 0, c.width(), c.height()};
}

Point TWindow::ClientToScreen(Point p) const {
  if (!impl_) {
    const int b = frameFor(Attr.Style);
    return {clamp16(Attr.X + b + p.x), clamp16(Attr.Y + b + p.y)};
  }
  const QPoint s = impl_->mapToGlobal(QPoint(impl_->border() + p.x, impl_->border() + p.y));
  return {clamp16(s.x()), clamp16(s.y())};
}

bool TWindow::SetTimer(int id, int milliseconds) {
  if (testhooks::timerRefusals > 0) {
    --testhooks::timerRefusals;
    return false;
  }
  return impl_ && impl_->startTimer(id, milliseconds);
}

void TWindow::KillTimer(int id) {
  if (impl_) impl_->stopTimer(id);
}

void TWindow::SetCapture() {
  if (impl_) impl_->capture();
}

void TWindow::ReleaseCapture() {
  if (impl_) impl_->releaseCapture();
}

void TWindow::SetClassCursor(Cursor c) {
  if (!impl_) return;
  impl_->setClassCursor(c);
  classRegistry()[impl_->className()].cursor = c;
}

void TWindow::SetAccessibleName(std::string_view name) {
  if (impl_) impl_->setAccessibleName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

void TWindow::SetAccessibleDescription(std::string_view description) {
  if (!impl_) return;
  const QString text = QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()));
  // Qt announces each change to a listening screen reader; an unchanged text is not news.
  if (text != impl_->accessibleDescription()) impl_->setAccessibleDescription(text);
}

std::unique_ptr<Surface> TWindow::GetDC() {
  if (!impl_) {
    // No window: drawing goes nowhere.
    static QImage nowhere(1, 1, QImage::Format_RGB32);
    return std::make_unique<Surface>(&nowhere);
  }
  return std::make_unique<Surface>(&impl_->backing());
}

void TWindow::ReleaseDC(std::unique_ptr<Surface> dc) {
  // Only what was drawn is shown again: the band changes every second, and repainting the
  // whole window for it would be most of the running clock's cost.
  const QRect drawn = dc->drawnRect();
  dc.reset();
  if (impl_ && !drawn.isEmpty()) impl_->showClientPart(drawn);
}

void TWindow::PostMessage(Message msg) {
  if (impl_) QCoreApplication::postEvent(impl_.get(), new MessageEvent(msg));
}

void TWindow::Show(int showCommand) {
  if (!impl_) return;
  impl_->setVisible(showCommand != SW_HIDE);
}

bool TWindow::OutOfSight() {
  if (!impl_ || !impl_->isVisible()) return false;
  const QWindow* native = impl_->windowHandle();
  const bool exposed = native != nullptr && native->isExposed();
  if (!impl_->isMinimized() && exposed) return false;
  // Not exposed (unmapped: another desktop, minimised by most window managers): the whole paint
  // is asked for now, and Qt holds it back until the window is exposed again. The expose alone
  // would only show Qt's copy of the window as it was when it went out of sight. Minimised but
  // exposed: no paint now; changeEvent asks for it on the way out of minimised.
  if (exposed)
    impl_->paintWholeNext();
  else
    impl_->invalidate();
  return true;
}

void TWindow::SetAlwaysOnTop(bool onTop) {
  if (!impl_) return;
  // The native window's own flags change in place: QWidget::setWindowFlags would make it anew,
  // and the window manager would forget what it keeps of the old one (the place and size a
  // maximized window is restored to).
  Qt::WindowFlags flags = impl_->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  impl_->overrideWindowFlags(flags);
  if (QWindow* native = impl_->windowHandle()) native->setFlags(flags);
}

void TWindow::ShowToolTip(Point p, std::string_view text) {
  if (!impl_) return;
  if (text.empty()) {
    QToolTip::hideText();
    return;
  }
  // Below and right of the pointer, as the window system places a pointer's tooltip.
  const Point screen = ClientToScreen(p);
  QToolTip::showText(QPoint(screen.x, screen.y) + QPoint(12, 16),
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), impl_.get());
}

double TWindow::DevicePixelRatio() const {
  return impl_ ? impl_->devicePixelRatioF() : 1.0;
}

QImage* TWindow::FinePicture() {
  return impl_ && !impl_->fine().isNull() ? &impl_->fine() : nullptr;
}

void TWindow::SetFinePicture(QImage picture, Point at) {
  if (impl_) impl_->setFine(std::move(picture), QPoint(at.x, at.y));
}

void TWindow::ShowFinePart(Rect part) {
  if (impl_ && part.width() > 0 && part.height() > 0)
    impl_->showClientPart(QRect(part.left, part.top, part.width(), part.height()));
}

// ---- Cursors ----------------------------------------------------------------------------------

Cursor SetCursor(Cursor c) {
  // The current cursor overrides every window's class cursor until it is set back to the arrow.
  static Cursor current = Cursor::Arrow;
  const Cursor before = current;
  current = c;
  if (c == Cursor::Arrow) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor() != nullptr) {
    QGuiApplication::changeOverrideCursor(cursorShape(c));
  } else {
    QGuiApplication::setOverrideCursor(cursorShape(c));
  }
  return before;
}

// ---- Deferred positioning ---------------------------------------------------------------------

class DeferBatch {
 public:
  struct Move {
    TWindow* window;
    int x, y, cx, cy;
    std::uint32_t flags;
  };
  std::vector<Move> moves;
};

DeferBatch* BeginDeferWindowPos(int count) {
  if (testhooks::failBeginDefer || count < 0) return nullptr;
  auto* batch = new DeferBatch;
  batch->moves.reserve(static_cast<std::size_t>(count));
  return batch;
}

DeferBatch* DeferWindowPos(DeferBatch* batch, TWindow* w, int x, int y, int cx, int cy, std::uint32_t flags) {
  if (batch == nullptr) return nullptr;
  if (testhooks::failDeferPos || w == nullptr) {
    delete batch;
    return nullptr;
  }
  batch->moves.push_back({w, x, y, cx, cy, flags});
  return batch;
}

bool EndDeferWindowPos(DeferBatch* batch) {
  if (batch == nullptr) return false;
  for (const DeferBatch::Move& m : batch->moves) {
    WindowImpl* impl = m.window->impl();
    if (impl == nullptr) continue;
    // The outer position; a frameless widget's frame is its own rectangle. A Wayland
    // compositor ignores it (the drag itself is handed to the compositor there), so there the
    // place asked for is kept as the window's, to be saved and asked for at the next start.
    if ((m.flags & SWP_NOSIZE) == 0) impl->resize(m.cx, m.cy);
    impl->move(m.x, m.y);
    if (onWayland()) {
      m.window->Attr.X = m.x;
      m.window->Attr.Y = m.y;
    }
    impl->raise();
    if ((m.flags & SWP_SHOWWINDOW) != 0) impl->show();
  }
  delete batch;
  return true;
}

// ---- Screens ------------------------------------------------------------------------------

std::vector<Screen> GetScreens() {
  std::vector<Screen> screens;
  if (QGuiApplication::instance() == nullptr) return screens;
  const auto rect = [](const QRect& g) { return Rect{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}; };
  // Only the screens of the primary one's desktop, where windows open: the other X screens of a
  // server (DISPLAY=:0.1 beside :0.0) each count from their own (0, 0), and a place on one of them
  // is on no screen the window can reach.
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary == nullptr) return screens;
  screens.push_back({rect(primary->geometry()), rect(primary->availableGeometry())});
  for (const QScreen* s : primary->virtualSiblings())
    if (s != primary) screens.push_back({rect(s->geometry()), rect(s->availableGeometry())});
  return screens;
}

}  // namespace platform
