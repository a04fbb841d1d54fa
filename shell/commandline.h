// The clock's command line: its own options, read before anything needs a display. Qt's
// options (-platform, -reverse, -geometry, ...) are not among them; the environment
// (QT_QPA_PLATFORM and the rest) still reaches Qt.
#pragma once

#include <optional>

#include "shell/extras.h"

namespace shell {

// The clock's own options, one field each.
struct ClockOptions {
  Extras extras;  // the extras switched on
};

struct CommandLine {
  ClockOptions options;
  std::optional<int> exitNow;  // set when the program ends at once: after --help or --version
                               // (0, or 1 when they cannot be written), or a bad option (2)
};

// Reads argv (argc entries, argv[0] the program's name). Prints --help, --version or the
// error line itself.
CommandLine parseCommandLine(int argc, char** argv);

}  // namespace shell
