// Options through QCommandLineParser, with our own one-line messages. Qt's parser is lenient
// where ours is strict (it takes -output and --o alike, and names an unknown option without
// its dashes), so a walk over the arguments finds the first fault as the user wrote it; Qt then
// gives the values.
#include "cli/commandline.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace cli {
namespace {

constexpr int kHelpColumn = 17;  // where an option's text starts in --help
constexpr int kHelpWidth = 80;   // columns of --help

bool takesValue(const Option& o) {
  return !o.valueName.empty();
}

// Arguments are bytes; Latin-1 carries each byte through a QString and back unchanged.
QString toQt(std::string_view s) {
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
std::string fromQt(const QString& s) {
  return s.toLatin1().toStdString();
}

std::string spelled(std::string_view name) {
  return (name.size() == 1 ? "-" : "--") + std::string(name);
}

std::string allSpellings(const Option& o) {
  std::string s;
  for (const std::string& name : o.names) s += (s.empty() ? "" : "/") + spelled(name);
  return s;
}

std::string unknown(std::string_view arg) {
  return "unknown option '" + std::string(arg) + "' (see --help)";
}

std::string missing(const Option& o, std::string_view spelling) {
  return std::string(spelling) + " needs " + (o.needs.empty() ? "a " + o.valueName : o.needs);
}

// The options a program declares, then --help and --version.
std::vector<Option> withStandard(std::span<const Option> options) {
  std::vector<Option> all(options.begin(), options.end());
  all.push_back({.names = {"h", "help"}, .help = "show this help and exit"});
  all.push_back({.names = {"version"}, .help = "show the version and exit"});
  return all;
}

const Option* find(std::span<const Option> all, std::string_view name) {
  for (const Option& o : all)
    for (const std::string& n : o.names)
      if (n == name) return &o;
  return nullptr;
}

// The first fault of args in command-line order: an argument that is no option (a one-letter
// name takes one dash, a longer one two; the programs take no words, nor "--"), a value given
// to a switch, a missing value, an option given twice. What Qt's parser accepts beyond this is
// refused here.
struct Fault {
  std::size_t at;       // index of the argument at fault; args.size() when there is none
  std::string message;  // empty when there is none
};

Fault firstFault(std::span<const Option> all, std::span<const std::string> args) {
  std::vector<const Option*> seen;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") return {i, unknown(arg)};
    const bool twoDashes = arg[1] == '-';
    std::string_view name = arg.substr(twoDashes ? 2 : 1);
    const std::size_t eq = twoDashes ? name.find('=') : std::string_view::npos;
    const bool inlineValue = eq != std::string_view::npos;
    name = name.substr(0, eq);
    const Option* o = find(all, name);
    if (o == nullptr || (name.size() == 1) == twoDashes) return {i, unknown(arg)};
    if (inlineValue && !takesValue(*o)) return {i, unknown(arg)};
    if (std::find(seen.begin(), seen.end(), o) != seen.end())
      return {i, "option " + allSpellings(*o) + " given more than once"};
    seen.push_back(o);
    if (takesValue(*o) && !inlineValue) {
      if (i + 1 == args.size()) return {i, missing(*o, arg)};
      ++i;
    }
  }
  return {args.size(), {}};
}

// Word-wraps text into lines from column kHelpColumn to kHelpWidth.
std::string wrapped(std::string_view text) {
  std::string out;
  int column = kHelpColumn;
  bool lineStart = true;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find(' ', i), text.size());
    const std::string_view word = text.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    const int width = static_cast<int>(word.size());
    if (!lineStart && column + 1 + width > kHelpWidth) {
      out += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += width;
    lineStart = false;
  }
  return out + "\n";
}

// The length of the valid UTF-8 sequence that starts text[i] (1 for ASCII), or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a code
// point past U+10FFFF, a sequence cut short).
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong forms
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (i + n > text.size() || at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

// True when text[i] starts a character that printable() escapes; *length is the character's
// length in bytes (1 for a byte that starts no valid UTF-8).
bool needsEscape(std::string_view text, std::size_t i, std::size_t* length) {
  *length = utf8Length(text, i);
  if (*length == 0) {
    *length = 1;
    return true;
  }
  const auto b = static_cast<unsigned char>(text[i]);
  if (*length == 1) return b < 0x20 || b == 0x7F;
  // U+0080 to U+009F, the C1 controls: C2 80 to C2 9F.
  return b == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool isPrintable(std::string_view text) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length)
    if (needsEscape(text, i, &length)) return false;
  return true;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); i += length) {
    if (!needsEscape(text, i, &length)) {
      out.append(text.substr(i, length));
      continue;
    }
    for (std::size_t k = i; k < i + length; ++k) {
      const auto b = static_cast<unsigned char>(text[k]);
      if (b == '\n') {
        out += "\\n";
      } else if (b == '\r') {
        out += "\\r";
      } else if (b == '\t') {
        out += "\\t";
      } else {
        static constexpr char kHex[] = "0123456789abcdef";
        out += {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      }
    }
  }
  return out;
}

Take setFlag(bool& flag) {
  return [&flag](std::string_view) {
    flag = true;
    return std::string();
  };
}

Take setText(std::string& text) {
  return [&text](std::string_view value) {
    text = std::string(value);
    return std::string();
  };
}

Outcome parse(std::span<const Option> options, std::span<const std::string> args) {
  const std::vector<Option> all = withStandard(options);
  QCommandLineParser qt;
  qt.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const Option& o : all) {
    QStringList names;
    for (const std::string& n : o.names) names << toQt(n);
    qt.addOption(QCommandLineOption(names, toQt(o.help), toQt(o.valueName)));
  }
  // --help and --version answer whatever else the line holds, even where they stand as another
  // option's value (-o --help), as users expect.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") return {Outcome::Help, {}};
    if (a == "--version") return {Outcome::Version, {}};
  }
  // The options before the first fault are taken in command-line order, so that the line
  // names the first thing wrong (--at -o a.png: the time '-o', not the word 'a.png').
  const Fault fault = firstFault(all, args);
  QStringList qtArgs{QStringLiteral("program")};  // Qt's parser skips the program's name
  for (std::size_t i = 0; i < fault.at; ++i) qtArgs << toQt(args[i]);
  if (!qt.parse(qtArgs)) return {Outcome::Error, fromQt(qt.errorText().split(u'\n').first())};
  for (const QString& name : qt.optionNames()) {  // in command-line order, as written
    const Option* o = find(all, fromQt(name));
    const std::string value = takesValue(*o) ? fromQt(qt.value(name)) : std::string();
    if (o->emptyIsMissing && value.empty()) return {Outcome::Error, missing(*o, spelled(fromQt(name)))};
    if (std::string error = o->take(value); !error.empty()) return {Outcome::Error, error};
  }
  if (!fault.message.empty()) return {Outcome::Error, fault.message};
  return {Outcome::Run, {}};
}

std::string optionsHelp(std::span<const Option> options) {
  std::string out;
  for (const Option& o : withStandard(options)) {
    std::string head = "  ";
    for (std::size_t i = 0; i < o.names.size(); ++i) head += (i > 0 ? ", " : "") + spelled(o.names[i]);
    if (takesValue(o)) head += " " + o.valueName;
    const int room = kHelpColumn - static_cast<int>(head.size());
    out += head + (room >= 2 ? std::string(static_cast<std::size_t>(room), ' ')
                             : "\n" + std::string(kHelpColumn, ' '));
    out += wrapped(o.help);
  }
  return out;
}

std::string versionText(std::string_view program) {
  return std::string(program) + " " UMBRIX_VERSION "\n";
}

void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is fd: those below it are open already.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) ::close(null);
  }
}

void warn(std::string_view program, std::string_view message) {
  std::string safe;  // stays empty, and takes no memory, when there is nothing to escape
  if (!isPrintable(message)) {
    safe = printable(message);
    message = safe;
  }
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(message.size()), message.data());
}

int fail(std::string_view program, std::string_view message) {
  warn(program, message);
  return kBadInput;
}

int print(std::string_view program, std::string_view text) {
  // Each step may be the one that meets a full or closed output; the first failure says why.
  int error = 0;
  auto failed = [&error] {
    if (error == 0) error = errno != 0 ? errno : EIO;
  };
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed();
  if (std::fflush(stdout) != 0) failed();
  if (std::fclose(stdout) != 0) failed();
  if (error == 0) return 0;
  std::fprintf(stderr, "%.*s: cannot write to standard output: %s\n", static_cast<int>(program.size()),
               program.data(), std::strerror(error));
  return kCannotPrint;
}

std::optional<int> finish(std::string_view program, const Outcome& outcome, std::string_view helpText) {
  switch (outcome.kind) {
    case Outcome::Help:
      return print(program, helpText);
    case Outcome::Version:
      return print(program, versionText(program));
    case Outcome::Error:
      return fail(program, outcome.error);
    case Outcome::Run:
      break;
  }
  return std::nullopt;
}

}  // namespace cli
