// The clock application: one main window, TUmbrixWindow.
#pragma once

#include "framework/framework.h"
#include "shell/extras.h"

class TUmbrixWinApp : public platform::TApplication {
 public:
  // Sets up the framework application, then registers the About dialog template and the icon.
  // extras: those switched on on the command line.
  TUmbrixWinApp(const char* name, int argc, char** argv, int showCommand, const Extras& extras = {});

  void InitMainWindow() override;

 private:
  Extras extras_;
};
