// The entry point: reads the command line, then opens the clock window and runs until it is
// closed.
#include "cli/commandline.h"
#include "shell/commandline.h"
#include "shell/umbrixwinapp.h"

int main(int argc, char** argv) {
  cli::holdStandardDescriptors();
  const shell::CommandLine line = shell::parseCommandLine(argc, argv);
  if (line.exitNow) return *line.exitNow;
  platform::ReportDisplayFailures("umbrixwin");
  // Qt gets the program's name alone: none of its own options are taken from the command line.
  TUmbrixWinApp app("UmbrixWin", 1, argv, platform::SW_SHOWNORMAL, line.options.extras);
  return app.Run();
}
