// Whether the program has a display to open its window on.
#pragma once

// False when the window-system platform Qt would use needs a display server and none is named:
// xcb without DISPLAY, wayland without WAYLAND_DISPLAY, or no QT_QPA_PLATFORM and neither
// variable set. A named server that cannot be reached is left to the framework.
bool displayNamed();
