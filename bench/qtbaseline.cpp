// The floor under the figures of bench/startup.sh and bench/idle.sh: a bare Qt Widgets program
// that shows one frameless window of the clock's default size, paints it black and takes a
// 100 ms timer tick that does nothing. With UMBRIXWIN_TRACE_FIRST_PAINT set it reports its
// first paint as umbrixwin does.
#include <QApplication>
#include <QBasicTimer>
#include <QPainter>
#include <QWidget>

#include "shell/firstpaint.h"

namespace {

class BlackWindow : public QWidget {
 public:
  BlackWindow() { tick_.start(100, this); }

 protected:
  void timerEvent(QTimerEvent*) override {}
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::black);
    noteFirstPaint();  // the same trace as the clock's, for bench/startup.sh
  }

 private:
  QBasicTimer tick_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BlackWindow w;
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.setGeometry(100, 100, 648, 352);
  w.show();
  return QApplication::exec();
}
