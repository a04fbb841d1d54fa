// The clock application; see umbrixwinapp.h.
#include "shell/umbrixwinapp.h"

#include "resources/resources.h"
#include "shell/umbrixwindow.h"

TUmbrixWinApp::TUmbrixWinApp(const char* name, int argc, char** argv, int showCommand)
    : platform::TApplication(name, argc, argv, showCommand) {
  registerResources();
}

void TUmbrixWinApp::InitMainWindow() { MainWindow = new TUmbrixWindow("UmbrixWin"); }
