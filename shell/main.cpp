// The entry point: opens the clock window and runs until it is closed.
#include <cstdio>

#include "shell/display.h"
#include "shell/umbrixwinapp.h"

int main(int argc, char** argv) {
  if (!displayNamed()) {
    std::fputs("umbrixwin: no display to open the window on (set DISPLAY or WAYLAND_DISPLAY)\n", stderr);
    return 1;
  }
  constexpr int kShowNormal = 1;  // the start-up show command: show the window as it is made
  TUmbrixWinApp app("UmbrixWin", argc, argv, kShowNormal);
  return app.Run();
}
