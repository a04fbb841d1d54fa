// The INI line editor; see ini.h.
#include "userfiles/ini.h"

#include <sys/stat.h>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <deque>
#include <vector>

#include "userfiles/userfile.h"

namespace userfiles {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";  // UTF-8 byte-order mark

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ---- The INI lines ----------------------------------------------------------------------------

enum class LineKind { Blank, Comment, Section, Key, Other };

struct IniLine {
  std::string_view body;    // the line without its ending
  std::string_view ending;  // "\n", "\r\n", or "" for a last line without one
  LineKind kind = LineKind::Other;
  std::string_view section;  // Section: its name; otherwise the section the line stands in
  std::string_view key;      // Key: the key
  std::string_view value;    // Key: everything after the first '='
};

// Classifies body; section is the section the line stands in.
IniLine classify(std::string_view body, std::string_view ending, std::string_view section) {
  IniLine line{body, ending, LineKind::Other, section, {}, {}};
  const std::string_view t = trimmed(body);
  if (t.empty()) {
    line.kind = LineKind::Blank;
  } else if (t.front() == ';' || t.front() == '#') {
    line.kind = LineKind::Comment;
  } else if (t.front() == '[') {
    const std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = LineKind::Section;
      line.section = trimmed(t.substr(1, close - 1));
    }
  } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
    line.key = trimmed(t.substr(0, eq));
    if (!line.key.empty()) {
      line.kind = LineKind::Key;
      line.value = t.substr(eq + 1);
    }
  }
  return line;
}

// Calls fn(line) for each line of text (which starts after any byte-order mark), in order.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  std::string_view section;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view body = text.substr(0, nl);
    std::string_view ending;
    if (nl != std::string_view::npos) {
      const bool cr = !body.empty() && body.back() == '\r';
      if (cr) body.remove_suffix(1);
      ending = text.substr(body.size(), cr ? 2 : 1);
      text.remove_prefix(nl + 1);
    } else {
      text = {};
    }
    const IniLine line = classify(body, ending, section);
    if (line.kind == LineKind::Section) section = line.section;
    fn(line);
  }
}

std::string_view withoutBom(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

// The value part of a key line as the INI syntax gives it (see ini.h), and whether a ','
// outside quotes makes it a list.
struct IniValue {
  std::string_view text;
  bool list = false;
};

IniValue interpretValue(std::string_view raw) {
  bool quoted = false, list = false;
  std::size_t end = raw.size();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '"') quoted = !quoted;
    if (quoted) continue;
    if (raw[i] == ';') {
      end = i;
      break;
    }
    if (raw[i] == ',') list = true;
  }
  std::string_view v = trimmed(raw.substr(0, end));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"' && v.substr(1, v.size() - 2).find('"') == v.npos)
    v = v.substr(1, v.size() - 2);
  return {v, list};
}

// The raw value of the last line for key in section, if there is one.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
  std::optional<std::string_view> found;
  forEachLine(withoutBom(text), [&](const IniLine& line) {
    if (line.kind == LineKind::Key && line.section == section && line.key == key) found = line.value;
  });
  return found;
}

// An optional sign and at least one decimal digit, nothing else, within 16 bits.
std::optional<std::int16_t> parseInt16(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  long v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 32768) return std::nullopt;  // beyond 16 bits either way; also keeps v from overflowing
  }
  if (negative) v = -v;
  if (v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(v);
}

// ---- Editing ----------------------------------------------------------------------------------

bool plainText(std::string_view s) {
  return s.find_first_of(std::string_view("\0\r\n", 3)) == s.npos &&
         QByteArrayView(s.data(), qsizetype(s.size())).isValidUtf8();
}

bool plainName(std::string_view s, std::string_view forbidden) {
  return !s.empty() && plainText(s) && trimmed(s).size() == s.size() &&
         s.find_first_of(forbidden) == s.npos && s.front() != '[' && s.front() != ';' && s.front() != '#';
}

// The value as written: between double quotes when plain it would read back otherwise.
std::string formatValue(std::string_view v) {
  const bool quote =
      (!v.empty() && (isBlank(v.front()) || isBlank(v.back()))) || v.find_first_of(";,") != v.npos;
  return quote ? "\"" + std::string(v) + "\"" : std::string(v);
}

}  // namespace

std::optional<std::string> IniText::value(std::string_view section, std::string_view key) const {
  const std::optional<std::string_view> raw = findValue(bytes_, section, key);
  if (!raw) return std::nullopt;
  return std::string(interpretValue(*raw).text);
}

std::int16_t IniText::getInt(std::string_view section, std::string_view key, std::int16_t def) const {
  const std::optional<std::string_view> raw = findValue(bytes_, section, key);
  if (!raw) return def;
  const IniValue v = interpretValue(*raw);
  if (v.list) return def;
  return parseInt16(v.text).value_or(def);
}

std::string IniText::getString(std::string_view section, std::string_view key, std::string_view def) const {
  return value(section, key).value_or(std::string(def));
}

std::string iniEntryProblem(const IniEntry& e) {
  if (!plainName(e.section, "[]") || !plainName(e.key, "="))
    return "the name [" + std::string(e.section) + "] " + std::string(e.key) + " is not a plain INI name";
  if (!plainText(e.value) || e.value.find('"') != e.value.npos)
    return "the value of " + std::string(e.key) +
           " holds a line break, a NUL byte, a double quote or non-UTF-8 bytes";
  return {};
}

std::string withIniEntries(std::string_view text, std::span<const IniEntry> entries) {
  const std::string_view body = withoutBom(text);
  const std::string_view bom = text.substr(0, text.size() - body.size());
  std::vector<IniLine> lines;
  forEachLine(body, [&](const IniLine& line) { lines.push_back(line); });
  const std::string_view eol = !lines.empty() && lines.front().ending == "\r\n" ? "\r\n" : "\n";

  std::deque<std::string> made;  // bodies of new and replaced lines; a deque keeps them in place
  for (const IniEntry& e : entries) {
    const std::string_view newBody = made.emplace_back(std::string(e.key) + "=" + formatValue(e.value));
    const IniLine newLine{newBody, eol, LineKind::Key, e.section, e.key, {}};
    // Replace the key's last line; else note where the section's keys end.
    std::optional<std::size_t> keyLine, anchor;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const IniLine& l = lines[i];
      if (l.kind == LineKind::Section && l.section == e.section) anchor = i;
      if (l.kind == LineKind::Key && l.section == e.section) {
        anchor = i;
        if (l.key == e.key) keyLine = i;
      }
    }
    if (keyLine) {
      lines[*keyLine].body = newBody;
      continue;
    }
    if (anchor) {
      if (lines[*anchor].ending.empty()) lines[*anchor].ending = eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*anchor + 1), newLine);
      continue;
    }
    if (!lines.empty()) {
      if (lines.back().ending.empty()) lines.back().ending = eol;
      if (lines.back().kind != LineKind::Blank) lines.push_back({{}, eol, LineKind::Blank, {}, {}, {}});
    }
    const std::string_view header = made.emplace_back("[" + std::string(e.section) + "]");
    lines.push_back({header, eol, LineKind::Section, e.section, {}, {}});
    lines.push_back(newLine);
  }

  std::string out(bom);
  for (const IniLine& l : lines) {
    out += l.body;
    out += l.ending;
  }
  return out;
}

// Makes the absolute folder and its missing parents, each 0700 as the XDG base directory rules ask
// of a configuration folder that is not there yet (the profile names the user's home place);
// folders that exist are left as they are. False when one cannot be made.
bool makeFolders(const std::string& folder) {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

EditResult editIniFile(const std::string& path, std::span<const IniEntry> entries,
                       std::chrono::milliseconds lockTimeout) {
  std::string reason;
  const std::string target = resolveLinks(path, reason);
  if (target.empty()) return {false, reason};
  if (reason = regularOrMissing(target); !reason.empty()) return {false, reason};
  const std::string folder =
      QFile::encodeName(QFileInfo(QFile::decodeName(QByteArray::fromStdString(target))).absolutePath())
          .toStdString();
  if (!makeFolders(folder)) return {false, "the folder " + folder + " cannot be made"};

  const FileLock lock(target + ".lock", lockTimeout);
  if (!lock.locked()) return {false, lock.problem()};
  // Read again under the lock: another process may have written since this one read the file.
  const TextFile old = readTextFile(target);
  if (!old.problem.empty()) return {false, old.problem};
  const IniText current(old.bytes);
  std::vector<IniEntry> changes;
  for (const IniEntry& e : entries) {
    if (std::string p = iniEntryProblem(e); !p.empty()) {
      // A value that is not plain but is what the file holds already (a hand-edited line, read
      // and given back as it stands) keeps its line, so that it does not stop the other keys.
      if (current.value(e.section, e.key) != e.value) return {false, p};
      continue;
    }
    changes.push_back(e);
  }
  const std::string text = withIniEntries(old.bytes, changes);
  if (text.size() > kMaxTextBytes) return {false, "the file would grow larger than 1 MiB"};
  reason = replaceAtomically(target, text);
  return {reason.empty(), reason};
}

}  // namespace userfiles
