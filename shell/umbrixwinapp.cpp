// The clock application; see umbrixwinapp.h.
#include "shell/umbrixwinapp.h"

#include "resources/resources.h"
#include "shell/umbrixwindow.h"

TUmbrixWinApp::TUmbrixWinApp(const char* name, int argc, char** argv, int showCommand, const Extras& extras)
    : platform::TApplication(name, argc, argv, showCommand), extras_(extras) {
  // WMAbout later opens its dialog by the name "ABOUT", so the template has to be registered
  // first.
  registerResources();
}

void TUmbrixWinApp::InitMainWindow() {
  // The window's constructor merges extras_ with the extras it reads from the profile.
  MainWindow = new TUmbrixWindow("UmbrixWin", extras_);
}
