// What the window tests of the extras' layers share: a fake clock, a window that counts its
// whole-map drawings and shows what its client area holds, the switches' commands, a pixel
// comparison and kept screenshots. The including file defines TUmbrixWindowProbe (with at
// least ropCode) before including this.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

#include "shell/umbrixwindow.h"

namespace layertest {

inline std::int64_t fakeNow = 0;
inline void readFakeClock(clockstate* s) {
  s->now = fakeNow;
}

// The clock window, counting whole-map drawings.
class Window : public TUmbrixWindow {
 public:
  explicit Window(const Extras& extras, bool twoColour) : TUmbrixWindow("UmbrixWin", extras) {
    if (twoColour) TUmbrixWindowProbe::ropCode(*this) = platform::RasterOp::NotSrcCopy;
    EXPECT_TRUE(Create());
  }
  void DrawImage(platform::Surface& dc) override {
    ++images;
    TUmbrixWindow::DrawImage(dc);
  }
  void tick() {
    platform::Message m{platform::WM_TIMER, 1, 0};
    Dispatch(m);
  }
  // Ticks up to and including the next map update (every hundredth tick).
  void tickToMapUpdate() {
    do tick();
    while (tickCount() % 100 != 1);
  }
  void command(std::uint16_t id) {
    platform::Message m{platform::WM_COMMAND, id, 0};
    Dispatch(m);
  }
  // What the client area shows.
  QImage shown() {
    auto dc = GetDC();
    QImage image = dc->target()->copy();
    ReleaseDC(std::move(dc));
    return image;
  }
  int images = 0;
};

inline std::uint16_t commandOf(const char* key) {
  for (const ExtraSwitch& s : extraSwitches())
    if (std::string(s.key) == key) return s.command;
  ADD_FAILURE() << "no switch " << key;
  return 0;
}

inline int differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Keeps image as NAME.png in the folder UMBRIX_SHELL_SHOTS names, when it is set: the
// window's two-colour look, which no virtual X server of 1 bit can show end to end.
inline void keepShot(const char* name, const QImage& image) {
  const QString dir = qEnvironmentVariable("UMBRIX_SHELL_SHOTS");
  if (dir.isEmpty()) return;
  EXPECT_TRUE(image.save(dir + "/" + name + ".png")) << name;
}

}  // namespace layertest
