// Command lines of the UmbrixWin programs: options declared in a table, parsed with
// QCommandLineParser, and the house's error convention:
//   - bad input: one line "PROGRAM: message" on standard error, exit status 2;
//   - --help and --version: the text on standard output, exit status 0, or status 1 with one
//     line on standard error when standard output cannot be written (full, closed).
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit statuses of the programs.
inline constexpr int kCannotPrint = 1;  // --help or --version could not be written
inline constexpr int kBadInput = 2;     // bad input, or the output cannot be made or written

// Stores an option's value; gives an error line (without the program's name), or an empty
// string when the value is good. A switch gets an empty value.
using Take = std::function<std::string(std::string_view value)>;

// One option of a program. With a value name it takes a value (-o FILE, --output FILE,
// --output=FILE); without one it is a switch. Each option may be given once.
struct Option {
  std::vector<std::string> names = {};  // one letter is written -x, a longer name --name
  std::string valueName = {};           // "FILE" in --help; empty for a switch
  std::string help = {};                // its text in --help (wrapped there)
  Take take = {};                       // called once, in command-line order, when it is given
  std::string needs = {};               // "--name needs ..." when the value is missing; default "a VALUE"
  bool emptyIsMissing = false;          // an empty value counts as no value
};

// Takes for the common cases: a switch sets flag; a value is copied into text.
Take setFlag(bool& flag);
Take setText(std::string& text);

struct Outcome {
  enum Kind { Run, Help, Version, Error } kind = Error;
  std::string error;  // one line, without the program's name, when kind is Error
};

// Parses args (without the program's name) against options and the two every program has,
// -h/--help and --version. --help or --version anywhere wins over everything else (whichever
// comes first). Otherwise each option's take runs in command-line order, and the first fault in
// that order is the error: a take's own, an unknown option or a word that is no option's value
// ("unknown option '-x' (see --help)"), a value given to a switch (the same), a missing value,
// an option given twice.
Outcome parse(std::span<const Option> options, std::span<const std::string> args);

// The lines of --help that list options and the two every program has, each as
//   "  -o, --output FILE  text", the text wrapped at 80 columns.
std::string optionsHelp(std::span<const Option> options);

// "PROGRAM VERSION\n", the project's version.
std::string versionText(std::string_view program);

// Opens /dev/null, read-only, on each of descriptors 0, 1 and 2 that is closed, so that no file
// the program opens later gets the number of standard output: what is written there still
// fails, with EBADF ("Bad file descriptor"). Call first thing in main.
void holdStandardDescriptors();

// text as it can stand in a one-line message on a terminal: each control character (C0, DEL,
// and C1 such as the 8-bit CSI) and each byte that is not part of valid UTF-8 is written as an
// escape (\n, \r, \t, else \xHH per byte); everything else, non-ASCII letters too, stays as it
// is. Outside input (arguments, file names, profile text) goes through this before it is shown.
std::string printable(std::string_view text);

// Writes "PROGRAM: message\n" to standard error, the message through printable(). Needs no
// memory when the message has nothing to escape (a lack of memory is said through it).
void warn(std::string_view program, std::string_view message);
// warn, then gives kBadInput.
int fail(std::string_view program, std::string_view message);

// Writes text to standard output and closes it; gives 0, or kCannotPrint after one line on
// standard error when it could not be written.
int print(std::string_view program, std::string_view text);

// What a program does with an outcome that is not Run: prints helpText, the version or the
// error line, and gives the exit status; nothing for Run.
std::optional<int> finish(std::string_view program, const Outcome& outcome, std::string_view helpText);

}  // namespace cli
