// The clock application: one main window, TUmbrixWindow.
#pragma once

#include "framework/framework.h"

class TUmbrixWinApp : public platform::TApplication {
 public:
  // Sets up the framework application, then registers the About dialog template and the icon.
  TUmbrixWinApp(const char* name, int argc, char** argv, int showCommand);

  void InitMainWindow() override;
};
