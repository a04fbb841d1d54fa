// The Qt side of a TWindow: a frameless top-level widget that draws the window's frame, keeps
// the client area's backing image, and turns Qt events into Message records. Private to
// framework/.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QWidget>
#include <map>
#include <string>

#include "framework/framework.h"

namespace platform {

class WindowImpl : public QWidget {
 public:
  WindowImpl(TWindow* owner, const std::string& className, const WindowClass& wc);
  ~WindowImpl() override;

  // Frame thickness on each side, pixels: what our layer draws around the client area.
  int border() const { return border_; }
  QRect clientRect() const;  // in widget coordinates
  QImage& backing() { return backing_; }
  const std::string& className() const { return className_; }

  // Cuts the widget loose from its TWindow: no more messages are delivered.
  void detach();

  // Sends msg through the owner's Dispatch now; whether it was handled.
  bool deliver(Message msg);

  bool startTimer(int id, int milliseconds);
  void stopTimer(int id);
  void stopAllTimers();

  void setClassCursor(Cursor c);

  // The owner's mouse capture (TWindow::SetCapture), held back while a modal box or dialog
  // blocks the window and taken again when it closes; ReleaseCapture ends it either way.
  void capture();
  void releaseCapture();

  // The client area needs a full Paint before it is next shown (after a resize, at first show).
  void invalidate();
  // The next paint, whenever it comes, is a full Paint; none is asked for.
  void paintWholeNext() { needsPaint_ = true; }
  // Shows part of the client area (client pixels) again, what lies inside it.
  void showClientPart(const QRect& part) { update(part.translated(clientRect().topLeft()) & clientRect()); }

  // The fine picture (TWindow::FinePicture) and its top left, client pixels.
  QImage& fine() { return fine_; }
  // Replaces the fine picture and shows what it covered and what it covers now.
  void setFine(QImage picture, QPoint at);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void customEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  // The client position of a pointer event, from its global position so that it stays right
  // while the window is being moved under the pointer; clamped to 16 bits.
  Point clientPoint(const QMouseEvent* e) const;
  // The pointer is over the frame and the mouse is not captured: no client message.
  bool nonClient(const QMouseEvent* e) const;
  // Which edges of the sizing frame the widget point p lies on (none: client area, or a frame
  // that does not size), and the cursor shown there.
  Qt::Edges frameEdges(QPoint p) const;
  Qt::CursorShape frameCursor(Qt::Edges edges) const;
  std::uint16_t sizeType() const;
  // Keeps the owner's outer place and size in settled_ once the events now queued are handled.
  void settleLater();
  // Ends a frame drag or a right-button press whose release went to a menu or dialog opened
  // meanwhile (the window never sees it), once an event shows the button no longer held.
  void dropLostReleases(const QMouseEvent* e);

  TWindow* owner_;
  std::string className_;
  int border_ = 0;
  bool sizable_ = false;
  Colour background_;
  Cursor classCursor_ = Cursor::Arrow;
  QImage backing_;
  bool needsPaint_ = true;
  QImage fine_;              // shown over backing_ at its own device pixel ratio; may be null
  QPoint fineAt_;            // its top left, client pixels
  double paintedRatio_ = 0;  // device pixel ratio of the last paint; 0 before the first
  std::map<int, QBasicTimer> timers_;
  // The owner's place and size (Attr) restored, as they were once its last move or resize had
  // settled: a window manager may move and resize a window for maximizing before it tells the
  // new state (icewm does), and the maximized window keeps these instead.
  QRect settled_;
  bool settling_ = false;
  // Manual resize, where the window system offers none: the edges dragged, and the pointer
  // and geometry when the drag began.
  Qt::Edges resizing_;
  QPoint resizeStart_;
  QRect resizeGeometry_;
  bool rightDown_ = false;        // a WM_RBUTTONDOWN was delivered and its WM_RBUTTONUP not yet
  bool captureHeldBack_ = false;  // captured when a modal window blocked this one
};

// Counts messages being handled on the stack; objects closed meanwhile are deleted when the
// outermost handler returns, so no handler runs on a deleted window.
class DispatchScope {
 public:
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
  static bool active();
};

// Deletes w now, or when the outermost handler returns if one is running.
void deleteWhenIdle(TWindow* w);

// The application the next window belongs to (the most recently constructed one), or null.
TApplication* currentApplication();
// Called when the main window of app has been destroyed: ends its message loop with status 0.
void mainWindowDestroyed(TApplication* app);

Qt::CursorShape cursorShape(Cursor c);

// Around the making of the QApplication, when ReportDisplayFailures was called: holds back
// what is written to the standard error stream (and Qt's messages) until release, which
// writes it out; a failure to start in between ends the process with our one line instead.
void holdStartOutput();
void releaseStartOutput();

// Called at each window paint with whether its painter started. One that cannot start means Qt
// has no image format for the screen's visual (an 8-bit one, as "vncserver -depth 8" gives), or
// on a deeper screen no memory for the window's picture, and every window would stay black: after
// ReportDisplayFailures, that ends the process with one line naming which, and status 1 (Qt's
// painter warnings before the first paint are held back until then).
void notePaint(bool painterActive);

}  // namespace platform
