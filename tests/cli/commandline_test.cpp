// Options declared in a table and parsed through QCommandLineParser: what is taken, and the one
// line that says what is wrong.
#include "cli/commandline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A switch, a value, a value that may not be empty, and one whose take refuses "bad".
struct Given {
  bool quiet = false;
  std::string name;
  std::string output;
  std::string level;
  std::string order;  // the options' first letters, in the order their takes ran
};

// The takes in the returned options write into g by reference, so g must outlive the options and
// any parse that uses them. The order of the entries matters too: the help test changes
// options[1], which is --name.
std::vector<cli::Option> table(Given& g) {
  // Wraps a take so that its letter is logged before it runs; a take that refuses its value
  // therefore leaves its letter in order as well. The inner lambda copies letter and take, because
  // both are gone once note returns, and refers to g, which is the caller's.
  auto note = [&g](char letter, cli::Take take) {
    return [&g, letter, take](std::string_view v) {
      g.order += letter;
      return take(v);
    };
  };
  // Without needs, a missing value is reported with valueName, as in "--name needs a TEXT";
  // --output supplies its own words. The take of --level returns its error text, or an empty
  // string for success, and refuses "bad" before it assigns, so g.level stays as it was.
  return {
      {.names = {"q", "quiet"}, .help = "say less", .take = note('q', cli::setFlag(g.quiet))},
      {.names = {"name"}, .valueName = "TEXT", .help = "a name", .take = note('n', cli::setText(g.name))},
      {.names = {"o", "output"},
       .valueName = "FILE",
       .help = "where to write",
       .take = note('o', cli::setText(g.output)),
       .needs = "a FILE (or -)",
       .emptyIsMissing = true},
      {.names = {"level"},
       .valueName = "N",
       .help = "how much",
       .take = note(
           'l', [&g](std::string_view v) { return v == "bad" ? "invalid level 'bad'" : (g.level = v, ""); })},
  };
}

// One command line and its outcome. Rows that expect Run, Help or Version give an empty error,
// which is compared as well.
struct Case {
  const char* name;
  std::vector<std::string> args;
  cli::Outcome::Kind kind;
  const char* error;  // the whole line, for Error
};

// Pins the order of judgement. Arguments are handled from left to right, and a value is taken
// before the next argument is judged: "--level bad --colour" reports the level, "--colour --level
// bad" the unknown option. Help and version stand above this and win wherever they appear, even
// after a fault or in the place of a value; of the two, the first counts.
TEST(Parse, GivesTheFirstFaultAsOneLine) {
  using K = cli::Outcome::Kind;
  // Messages about unknown options and missing values repeat the spelling that was typed, while a
  // repeat names the option by all its spellings, so "-o a --output=b" gives "-o/--output". In
  // "--level -q -q" the first -q is the value of --level and the second is the switch, hence no
  // repeat.
  const Case cases[] = {
      {"nothing", {}, K::Run, ""},
      {"unknown long", {"--colour"}, K::Error, "unknown option '--colour' (see --help)"},
      {"unknown short", {"-x"}, K::Error, "unknown option '-x' (see --help)"},
      {"Qt's -reverse", {"-reverse"}, K::Error, "unknown option '-reverse' (see --help)"},
      {"Qt's -platform", {"-platform", "offscreen"}, K::Error, "unknown option '-platform' (see --help)"},
      {"long name with one dash", {"-name", "x"}, K::Error, "unknown option '-name' (see --help)"},
      {"short name with two dashes", {"--o", "x"}, K::Error, "unknown option '--o' (see --help)"},
      {"short name with =", {"-o=x"}, K::Error, "unknown option '-o=x' (see --help)"},
      {"value given to a switch", {"--quiet=yes"}, K::Error, "unknown option '--quiet=yes' (see --help)"},
      {"a word", {"-q", "extra"}, K::Error, "unknown option 'extra' (see --help)"},
      {"a word that ends in an option's name", {"xo", "a.png"}, K::Error, "unknown option 'xo' (see --help)"},
      {"a word that ends in a long option's name",
       {"x-quiet"},
       K::Error,
       "unknown option 'x-quiet' (see --help)"},
      {"end of options is no option", {"--", "-q"}, K::Error, "unknown option '--' (see --help)"},
      {"a lone dash", {"-"}, K::Error, "unknown option '-' (see --help)"},
      {"missing value", {"-q", "--name"}, K::Error, "--name needs a TEXT"},
      {"missing value, own words", {"-o"}, K::Error, "-o needs a FILE (or -)"},
      {"empty value counts as missing", {"--output="}, K::Error, "--output needs a FILE (or -)"},
      {"empty value is a value elsewhere", {"--name="}, K::Run, ""},
      {"given twice", {"-o", "a", "-o", "b"}, K::Error, "option -o/--output given more than once"},
      {"given twice, two spellings",
       {"-o", "a", "--output=b"},
       K::Error,
       "option -o/--output given more than once"},
      {"switch given twice", {"-q", "--quiet"}, K::Error, "option -q/--quiet given more than once"},
      {"the first fault wins", {"-q", "-q", "--colour"}, K::Error, "option -q/--quiet given more than once"},
      {"a bad value before a fault", {"--level", "bad", "--colour"}, K::Error, "invalid level 'bad'"},
      {"a fault before a bad value",
       {"--colour", "--level", "bad"},
       K::Error,
       "unknown option '--colour' (see --help)"},
      {"an option as a value", {"--level", "-q", "-q"}, K::Run, ""},
      {"a bad value before a repeat", {"--level", "bad", "--level", "2"}, K::Error, "invalid level 'bad'"},
      {"a take's error", {"--level", "bad"}, K::Error, "invalid level 'bad'"},
      {"help wins", {"--colour", "-o", "--help"}, K::Help, ""},
      {"short help", {"-h", "-o"}, K::Help, ""},
      {"version wins", {"--level", "bad", "--version"}, K::Version, ""},
      {"the first of help and version", {"--version", "--help"}, K::Version, ""},
      {"help as a value still wins", {"--name", "--help"}, K::Help, ""},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so that values and letters from one command line cannot reach the next.
    Given g;
    const cli::Outcome got = cli::parse(table(g), c.args);
    EXPECT_EQ(got.kind, c.kind) << "case " << c.name << ": error \"" << got.error << "\"";
    EXPECT_EQ(got.error, c.error) << "case " << c.name;
  }
}

// The expected order "lnoq" follows the arguments; the table's own order would give "qnol". The
// arguments also mix both ways to give a value, "--level 3" and "--name=...", and "-" is accepted
// as the value of -o although it is an unknown option when it stands alone.
TEST(Parse, TakesEveryValueInCommandLineOrder) {
  Given g;
  // Bytes that are not UTF-8 reach the take as they were given.
  const std::vector<std::string> args{"--level", "3", "--name=caf\xe9", "-o", "-", "-q"};
  const cli::Outcome got = cli::parse(table(g), args);
  // Stops here on a fault, since the fields below would then be only partly filled.
  ASSERT_EQ(got.kind, cli::Outcome::Run) << got.error;
  EXPECT_EQ(g.order, "lnoq");
  EXPECT_EQ(g.level, "3");
  EXPECT_EQ(g.name, "caf\xe9");
  EXPECT_EQ(g.output, "-");
  EXPECT_TRUE(g.quiet);
}

// Outside input in a message: control characters and bytes that are not UTF-8 are shown as
// escapes, so the message stays one line and the terminal takes no command from it.
TEST(Printable, EscapesControlsAndBadUtf8AndKeepsTheRest) {
  // Bytes that do not form a valid UTF-8 sequence are escaped one by one, and reading goes on at
  // the next good character: "\xe6\x9dx" gives two escapes and a plain x. U+009B is valid UTF-8
  // but a control, so both its bytes are escaped, while U+00A0, just past that range, is kept. A
  // backslash is not doubled, so the output cannot be turned back into the input without doubt.
  const struct {
    const char* name;
    // A std::string with an explicit length can carry the NUL row; a plain literal would end at
    // the NUL. Some literals are split in two because a hex escape swallows every hex digit after
    // it, such as the 2 of "2J".
    std::string text;
    const char* want;
  } cases[] = {
      {"plain", "a.png --at 2026-06-21T12:00:00Z", "a.png --at 2026-06-21T12:00:00Z"},
      {"non-ASCII letters", "Z\u00fcrich, S\u00e3o Paulo, \u6771\u4eac, \U0001F30D",
       "Z\u00fcrich, S\u00e3o Paulo, \u6771\u4eac, \U0001F30D"},
      {"the first and last code point of each lead byte's range",
       "\u07ff \u0800 \u0fff \ud7ff \ue000 \uffff \U00010000 \U0010ffff",
       "\u07ff \u0800 \u0fff \ud7ff \ue000 \uffff \U00010000 \U0010ffff"},
      {"backslash and quotes", "C:\\x 'a' \"b\"", "C:\\x 'a' \"b\""},
      {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"escape sequence", "\x1b[2J\x1b]0;t\x07", "\\x1b[2J\\x1b]0;t\\x07"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 control (8-bit CSI)",
       "\xc2\x9b"
       "2J \xc2\xa0",
       "\\xc2\\x9b"
       "2J \xc2\xa0"},
      {"C1 controls at the ends of their range",
       "\xc2\x80"
       "a\xc2\x9f",
       "\\xc2\\x80"
       "a\\xc2\\x9f"},
      {"Latin-1 byte", "caf\xe9.png", "caf\\xe9.png"},
      {"stray continuation", "\x80\xbf", "\\x80\\xbf"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"overlong three- and four-byte forms", "\xe0\x9f\xbf \xf0\x8f\xbf\xbf",
       "\\xe0\\x9f\\xbf \\xf0\\x8f\\xbf\\xbf"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a lead byte past F4", "\xf5\x80\x80\x80", "\\xf5\\x80\\x80\\x80"},
      {"a later byte past BF", "a\xe6\x9d\xc0 b\xf0\x9f\x8c\xc0", "a\\xe6\\x9d\\xc0 b\\xf0\\x9f\\x8c\\xc0"},
      {"cut short at the end", "ok\xe6\x9d", "ok\\xe6\\x9d"},
      {"cut short before a letter", "\xe6\x9dx", "\\xe6\\x9dx"},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::printable(c.text), c.want) << "case " << c.name;
}

// Works on the real table with one long text put in, then checks the heads, the width of every
// line and the exact places where the long text breaks.
TEST(OptionsHelp, ListsEveryOptionWithinEightyColumns) {
  Given g;
  std::vector<cli::Option> options = table(g);
  // From column 17: the b's end the first line in column 80 exactly; the d's would end the
  // second in column 81, so they wrap, and the e's join them.
  const std::string a(30, 'a'), b(32, 'b'), c(30, 'c'), d(33, 'd'), e(5, 'e');
  // The first line ends at 17 + 30 + 1 + 32 = 80 and fits. On the second, c and d would need 17 +
  // 30 + 1 + 33 = 81, so d starts a third line, where e still has room.
  options[1].help = a + " " + b + " " + c + " " + d + " " + e;
  const std::string help = cli::optionsHelp(options);
  // Help and version are not in the table, so optionsHelp must add them itself. "  -o, --output
  // FILE" is 19 characters, past the text column at 17, so its line ends right after the head.
  for (const char* head : {"  -q, --quiet    say less\n", "  --name TEXT    aaa", "  -o, --output FILE\n",
                           "  --level N      how much\n", "  -h, --help     show this help and exit\n",
                           "  --version      show the version and exit\n"}) {
    EXPECT_NE(help.find(head), std::string::npos) << "want \"" << head << "\" in\n" << help;
  }
  std::istringstream lines(help);
  // size() counts bytes, which equals columns here because the texts are plain ASCII.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(help.find("\n                 ccc"), std::string::npos) << "a long text wraps under itself:\n"
                                                                    << help;
  // The four leading spaces are the gap between "  --name TEXT", 13 characters long, and column
  // 17. Matching the line breaks as well shows that no line is broken too early.
  EXPECT_NE(help.find("    " + a + " " + b + "\n" + std::string(17, ' ') + c + "\n" + std::string(17, ' ') +
                      d + " " + e + "\n"),
            std::string::npos)
      << "a line fills up to column 80:\n"
      << help;
}

}  // namespace
