// System metrics; see metrics.h.
#include "surface/metrics.h"

#include <QFontMetrics>
#include <QGuiApplication>

namespace platform {

int GetSystemMetrics(Metric m) {
  switch (m) {
    case Metric::MenuBarHeight:
      // A menu bar item is a line of the application's font with 5 pixels of padding, as Qt's
      // Fusion style lays out QMenuBar (14 + 5 = 19 with the default 9-point sans-serif).
      // Measured from the font rather than from a QMenuBar so that no widget is needed.
      if (QGuiApplication::instance() == nullptr) return 0;
      return QFontMetrics(QGuiApplication::font()).height() + 5;
    // The frame this layer draws: a 4-pixel sizing frame whose outer line is the 1-pixel
    // dialog frame, so a window with both is 4 + 1 - 1 = 4 pixels thick on each side.
    case Metric::FrameWidth:
    case Metric::FrameHeight:
      return 4;
    case Metric::DialogFrameWidth:
    case Metric::DialogFrameHeight:
      return 1;
  }
  return 0;
}

}  // namespace platform
