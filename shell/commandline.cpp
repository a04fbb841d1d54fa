#include "shell/commandline.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "places/place.h"

namespace shell {
namespace {

constexpr const char* kProgram = "umbrixwin";

// Why v is not a good value of the text extra t (a place, or a city list), or empty.
std::string placesError(const ExtraText& t, std::string_view v) {
  const QString text = QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()));
  const QString error =
      t.field == &Extras::cities ? places::parseCityList(text).error : places::parsePlace(text).error;
  return error.isEmpty() ? std::string() : "--" + std::string(t.option) + ": " + error.toStdString();
}

// One line per option, storing into o: a switch for every on/off extra.
std::vector<cli::Option> optionTable(ClockOptions& o) {
  std::vector<cli::Option> table;
  for (const ExtraSwitch& s : extraSwitches())
    table.push_back({.names = {s.option}, .help = s.help, .take = cli::setFlag(o.extras.*s.field)});
  for (const ExtraText& t : extraTexts())
    table.push_back(
        {.names = {t.option}, .valueName = t.valueName, .help = t.help, .take = [&o, &t](std::string_view v) {
           const std::string error = placesError(t, v);
           if (!error.empty()) return error;
           // A line break ("$(cat list)") is white space to the parser, as a space is, but no
           // profile line can hold it: kept as a space, so that Save can write the text.
           std::string text(v);
           std::replace_if(
               text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
           o.extras.*t.field = std::move(text);
           if (t.switchesOn != nullptr) o.extras.*t.switchesOn = true;
           return std::string();
         }});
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
         "the switches is turned on and off too, and where Set Home Here and Set DX Here put\n"
         "home or DX at the point where the menu was opened.\n"
         "A PLACE or city name not found ends the program with status 2; a saved one that no\n"
         "longer resolves is left out, with one line on standard error.\n"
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
