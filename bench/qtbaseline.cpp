// The floor under the figures of bench/startup.sh and bench/idle.sh: a bare Qt Widgets program
// that shows one frameless window of the clock's default size, paints it black and takes a
// 100 ms timer tick that does nothing. With --band, every 10th tick also repaints a 640 x 24
// strip at the bottom in a plain fill of another grey each time: what showing the clock's
// band once a second costs in Qt itself, with no drawing of ours. With
// UMBRIXWIN_TRACE_FIRST_PAINT set it reports its first paint as umbrixwin does.
#include <QApplication>
#include <QBasicTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cstring>

#include "shell/firstpaint.h"

namespace {

class BlackWindow : public QWidget {
 public:
  explicit BlackWindow(bool band) : band_(band) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    tick_.start(100, this);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    if (band_ && ++ticks_ % 10 == 0) update(4, 324, 640, 24);
  }
  void paintEvent(QPaintEvent* e) override {
    const bool strip = e->rect() == QRect(4, 324, 640, 24);
    QPainter(this).fillRect(e->rect(),
                            strip ? QColor::fromRgb(ticks_ % 20 == 0 ? 0xC0C0C0 : 0xB0B0B0) : Qt::black);
    noteFirstPaint();  // the same trace as the clock's, for bench/startup.sh
  }

 private:
  QBasicTimer tick_;
  bool band_;
  int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BlackWindow w(argc > 1 && std::strcmp(argv[1], "--band") == 0);
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setGeometry(100, 100, 648, 352);
  w.show();
  return QApplication::exec();
}
