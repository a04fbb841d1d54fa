#include "shell/commandline.h"

#include <span>
#include <string>
#include <vector>

#include "cli/commandline.h"

namespace shell {
namespace {

constexpr const char* kProgram = "umbrixwin";

// One line per option, storing into o, e.g.
//   {.names = {"on-top"}, .help = "keep the clock above other windows", .take = cli::setFlag(o.onTop)},
//   {.names = {"home"}, .valueName = "PLACE", .help = "...", .take = cli::setText(o.home)},
std::vector<cli::Option> optionTable([[maybe_unused]] ClockOptions& o) {
  return {};
}

std::string helpText(std::span<const cli::Option> table) {
  return "Usage: umbrixwin [OPTION]...\n"
         "\n"
         "A desktop clock: the world map with the part of the Earth in daylight drawn inverted,\n"
         "and beneath it the local time and UTC. The left button opens its menu, the right one\n"
         "drags the window.\n"
         "\n"
         "Options:\n" +
         cli::optionsHelp(table) +
         "\n"
         "Settings are saved by the menu's Save in $XDG_CONFIG_HOME/UmbrixWin.ini. The window\n"
         "system comes from QT_QPA_PLATFORM (xcb, wayland), the band's time zone from TZ.\n"
         "Exit status: 0 after Exit; 1 when no display can be opened, or when --help or\n"
         "--version cannot be written; 2 on a bad option.\n";
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::vector<cli::Option> table = optionTable(line.options);
  line.exitNow = cli::finish(kProgram, cli::parse(table, args), helpText(table));
  return line;
}

}  // namespace shell
