#include "shell/commandline.h"

#include <span>
#include <string>
#include <vector>

#include "cli/commandline.h"

namespace shell {
namespace {

constexpr const char* kProgram = "umbrixwin";

// One line per option, storing into o: a switch for every on/off extra.
std::vector<cli::Option> optionTable(ClockOptions& o) {
  std::vector<cli::Option> table;
  for (const ExtraSwitch& s : extraSwitches())
    table.push_back({.names = {s.option}, .help = s.help, .take = cli::setFlag(o.extras.*s.field)});
  return table;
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
         "The middle button (or Shift with the left one) opens the extras menu, where each of\n"
         "these is switched on and off too.\n"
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
