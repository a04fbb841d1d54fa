// System metrics of the window system. Needs only Qt Gui, so that drawing done without any
// window (umbrixwin-render) sizes its time band exactly as the clock window does.
#pragma once

namespace platform {

enum class Metric { MenuBarHeight, FrameWidth, FrameHeight, DialogFrameWidth, DialogFrameHeight };
// Pixels. MenuBarHeight: the height of a menu bar in the application's font, the font's line
// height + 5 (19 with the default 9-point sans-serif; 0 before the application exists).
// FrameWidth/Height 4 and DialogFrameWidth/Height 1: the frame this layer draws, so a window
// with both a sizing and a dialog frame has 4 + 1 - 1 = 4 pixels of frame on each side.
int GetSystemMetrics(Metric m);

}  // namespace platform
