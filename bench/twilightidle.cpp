// What twilight adds to an idle clock, for bench/idle_ab.sh: a bare Qt Widgets window of the
// clock's default size with the clock's 100 ms tick, showing the twilight picture of the map
// area for the current time, brought up to date every 10 s (not a benchmark).
//   twilightidle          incremental: the pixels whose class changed, repainting changedRect
//   twilightidle --whole  a fresh picture drawn whole every 10 s, the whole map repainted
//   twilightidle --repaint-all  the picture kept and updated, but the whole map repainted
//   twilightidle --off    no twilight: the tick alone
#include <QApplication>
#include <QBasicTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cstring>
#include <ctime>
#include <memory>

#include "clockface/skylayer.h"

namespace {

enum class Mode { Off, Incremental, Whole, RepaintAll };

class TwilightWindow : public QWidget {
 public:
  explicit TwilightWindow(Mode mode) : mode_(mode) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (mode_ != Mode::Off) redraw();
    tick_.start(100, this);
  }

 protected:
  void timerEvent(QTimerEvent*) override {
    if (mode_ != Mode::Off && ++ticks_ % 100 == 0) redraw();
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    if (!picture_ || !picture_->raster()) {
      p.fillRect(e->rect(), Qt::black);
      return;
    }
    p.drawImage(e->rect(), picture_->raster()->image(), e->rect());
  }

 private:
  void redraw() {
    const sky::Geo sub = sky::subSolarPoint(static_cast<double>(std::time(nullptr)));
    if (mode_ == Mode::Whole || !picture_) {
      picture_ = std::make_unique<clockface::TwilightPicture>();
      picture_->resize(640, 320, clockface::Look::Colour);
    }
    picture_->update(sub);
    if (mode_ == Mode::Whole || mode_ == Mode::RepaintAll) {
      update(0, 0, 640, 320);
    } else if (!picture_->changedRect().isEmpty()) {
      update(picture_->changedRect());
    }
  }

  std::unique_ptr<clockface::TwilightPicture> picture_;
  QBasicTimer tick_;
  Mode mode_;
  int ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Mode mode = Mode::Incremental;
  if (argc > 1 && std::strcmp(argv[1], "--off") == 0) mode = Mode::Off;
  if (argc > 1 && std::strcmp(argv[1], "--whole") == 0) mode = Mode::Whole;
  if (argc > 1 && std::strcmp(argv[1], "--repaint-all") == 0) mode = Mode::RepaintAll;
  TwilightWindow w(mode);
  w.setWindowFlags(Qt::FramelessWindowHint);
  w.resize(640, 345);
  w.show();
  return app.exec();
}
