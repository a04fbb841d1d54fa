// The entry point: opens the clock window and runs until it is closed.
#include <cstdio>

#include "shell/umbrixwinapp.h"

int main(int argc, char** argv) {
  if (!platform::TApplication::displayAvailable()) {
    std::fputs("umbrixwin: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set to a running server?)\n",
               stderr);
    return 1;
  }
  TUmbrixWinApp app("UmbrixWin", argc, argv, platform::SW_SHOWNORMAL);
  return app.Run();
}
