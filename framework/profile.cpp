// The user's profile, read and edited line by line; see profile.h. QLockFile keeps two copies of
// the program from writing at once; the replacement itself (a new file renamed over the old one)
// is written here with POSIX calls, because QSaveFile can neither be kept from opening what is
// not a regular file nor keep a FIFO from blocking the open.
#include "framework/profile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QString>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxProfileBytes = std::size_t{1} << 20;  // 1 MiB: no profile of ours is near it
constexpr int kLockTimeoutMs = 2000;                            // then Save gives up and says so
constexpr int kStaleLockMs = 500;
constexpr std::string_view kBom = "\xEF\xBB\xBF";               // UTF-8 byte-order mark

constexpr const char* kNotRegular = "not a regular file";
constexpr const char* kTooLarge = "larger than 1 MiB";
constexpr const char* kNotText = "not text (a NUL byte or bytes that are not UTF-8)";

// The system's text for errno e, first letter small, to follow a colon in a sentence.
std::string errnoText(int e) {
  std::string s = std::strerror(e);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

std::string errorCodeText(const std::error_code& ec) {
  return errnoText(ec.value());
}

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ---- Reading and judging the file -----------------------------------------------------------

// The profile file as found on disk.
struct FileContents {
  bool exists = false;  // a usable regular file was read
  std::string text;     // its bytes, when exists
  std::string problem;  // why it must be neither read nor replaced; empty when usable or absent
  mode_t mode = 0;      // permission bits, owner and group of the file, when exists
  uid_t uid = 0;
  gid_t gid = 0;
};

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; the error of close(), or 0.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// The problem with a file of status st, before or after opening it; empty when it may be read.
const char* judgeStatus(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return kNotRegular;
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxProfileBytes) return kTooLarge;
  return nullptr;
}

// Reads path, following links, when it is a regular file of at most 1 MiB of text. An absent
// file is no problem. Never opens anything else, and opens without waiting (a FIFO put in the
// file's place between stat and open would otherwise block the open until a writer came).
FileContents readProfileFile(const std::string& path) {
  FileContents f;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) f.problem = errnoText(errno);
    return f;
  }
  if (const char* p = judgeStatus(st)) {
    f.problem = p;
    return f;
  }
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT) f.problem = errnoText(errno);
    return f;
  }
  if (::fstat(fd.get(), &st) != 0) {
    f.problem = errnoText(errno);
    return f;
  }
  if (const char* p = judgeStatus(st)) {
    f.problem = p;
    return f;
  }
  // At most 1 MiB + one chunk is ever held, whatever the file has grown to since fstat.
  std::string text;
  char chunk[65536];
  while (text.size() <= kMaxProfileBytes) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.problem = errnoText(errno);
      return f;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  if (text.size() > kMaxProfileBytes) {
    f.problem = kTooLarge;
    return f;
  }
  if (text.find('\0') != std::string::npos ||
      !QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) {
    f.problem = kNotText;
    return f;
  }
  f.exists = true;
  f.text = std::move(text);
  f.mode = st.st_mode & 07777;
  f.uid = st.st_uid;
  f.gid = st.st_gid;
  return f;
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

// The value part of a key line as the INI syntax gives it (see profile.h), and whether a ','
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

// Why entry cannot be written, or empty.
std::string entryProblem(const ProfileEntry& e) {
  if (!plainName(e.section, "[]") || !plainName(e.key, "="))
    return "the name [" + std::string(e.section) + "] " + std::string(e.key) + " is not a plain INI name";
  if (!plainText(e.value) || e.value.find('"') != e.value.npos)
    return "the value of " + std::string(e.key) +
           " holds a line break, a NUL byte, a double quote or non-UTF-8 bytes";
  return {};
}

// The value as written: between double quotes when plain it would read back otherwise.
std::string formatValue(std::string_view v) {
  const bool quote =
      (!v.empty() && (isBlank(v.front()) || isBlank(v.back()))) || v.find_first_of(";,") != v.npos;
  return quote ? "\"" + std::string(v) + "\"" : std::string(v);
}

// text with entries applied, as WriteProfileStrings describes.
std::string applyEntries(std::string_view text, std::span<const ProfileEntry> entries) {
  const std::string_view body = withoutBom(text);
  const std::string_view bom = text.substr(0, text.size() - body.size());
  std::vector<IniLine> lines;
  forEachLine(body, [&](const IniLine& line) { lines.push_back(line); });
  const std::string_view eol = !lines.empty() && lines.front().ending == "\r\n" ? "\r\n" : "\n";

  std::deque<std::string> made;  // bodies of new and replaced lines; a deque keeps them in place
  for (const ProfileEntry& e : entries) {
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

// ---- Writing ----------------------------------------------------------------------------------

// The file path names after following symbolic links (relative ones from the link's folder);
// path itself when it is no link or does not exist. nullopt and reason when the links loop.
std::optional<fs::path> resolveLinks(fs::path path, std::string& reason) {
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) {
      reason = errorCodeText(ec);
      return std::nullopt;
    }
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  reason = errnoText(ELOOP);
  return std::nullopt;
}

// Writes all of text to fd; 0 or the errno of the failure.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Makes a new file beside target, named .NAME.XXXXXX; its descriptor (or -1, errno set) and name.
int makeTemporary(const fs::path& target, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    name = (target.parent_path() / ("." + target.filename().string() + "." + suffix)).string();
    // 0666: a new profile gets the permissions the umask gives; an old one's are set below.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Replaces target by text: a new file in the same folder, written, flushed to disk and renamed
// over target, with the permissions (and, where allowed, the owner) of old. Empty, or the reason.
std::string replaceFile(const fs::path& target, std::string_view text, const FileContents& old) {
  std::string tempName;
  Fd fd(makeTemporary(target, tempName));
  if (fd.get() < 0) return errnoText(errno);
  int err = 0;
  if (old.exists) {
    if (old.uid != ::geteuid() || old.gid != ::getegid()) {
      // Only root may give a file away; a user's new file keeps the user's group otherwise.
      [[maybe_unused]] const int ignored = ::fchown(fd.get(), old.uid, old.gid);
    }
    if (::fchmod(fd.get(), old.mode) != 0) err = errno;
  }
  if (err == 0) err = writeAll(fd.get(), text);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (const int closeErr = fd.close(); err == 0) err = closeErr;
  if (err == 0 && ::rename(tempName.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tempName.c_str());
    return errnoText(err);
  }
  // The rename itself reaches the disk with the folder.
  Fd dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

// Why lock could not be taken.
std::string lockProblem(const QLockFile& lock, const QString& lockName) {
  const std::string name = QFile::encodeName(lockName).toStdString();
  switch (lock.error()) {
    case QLockFile::LockFailedError: {
      qint64 pid = 0;
      QString host, app;
      if (lock.getLockInfo(&pid, &host, &app))
        return "the lock file " + name + " is held by another program (process " + std::to_string(pid) + ")";
      return "the lock file " + name + " is held by another program";
    }
    case QLockFile::PermissionError:
      return "the lock file " + name + " cannot be made: permission denied";
    default:
      return "the lock file " + name + " cannot be made";
  }
}

// The home folder: $HOME, or the password entry's when HOME is unset or empty; empty when unknown.
QString homeFolder() {
  if (!qEnvironmentVariableIsEmpty("HOME")) return QDir::homePath();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  return QDir::cleanPath(QFile::decodeName(found->pw_dir));
}

}  // namespace

std::string ProfilePath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    const QString home = homeFolder();
    if (home.isEmpty()) return {};
    base = home + QStringLiteral("/.config");
  }
  return QFile::encodeName(base + QStringLiteral("/UmbrixWin.ini")).toStdString();
}

LoadedProfile::LoadedProfile() : LoadedProfile(ProfilePath()) {}

LoadedProfile::LoadedProfile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    problem_ = "no home folder";
    return;
  }
  FileContents f = readProfileFile(path_);
  text_ = std::move(f.text);
  problem_ = std::move(f.problem);
}

std::int16_t LoadedProfile::getInt(std::string_view section, std::string_view key, std::int16_t def) const {
  const std::optional<std::string_view> raw = findValue(text_, section, key);
  if (!raw) return def;
  const IniValue v = interpretValue(*raw);
  if (v.list) return def;
  return parseInt16(v.text).value_or(def);
}

std::string LoadedProfile::getString(std::string_view section, std::string_view key,
                                     std::string_view def) const {
  const std::optional<std::string_view> raw = findValue(text_, section, key);
  return std::string(raw ? interpretValue(*raw).text : def);
}

std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def) {
  return LoadedProfile().getInt(section, key, def);
}

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def) {
  return LoadedProfile().getString(section, key, def);
}

ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries) {
  for (const ProfileEntry& e : entries)
    if (std::string p = entryProblem(e); !p.empty()) return {false, p};
  const std::string path = ProfilePath();
  if (path.empty()) return {false, "no home folder"};
  std::string reason;
  const std::optional<fs::path> target = resolveLinks(path, reason);
  if (!target) return {false, reason};

  std::error_code ec;
  if (!fs::is_directory(target->parent_path(), ec)) {
    fs::create_directories(target->parent_path(), ec);
    if (ec) return {false, errorCodeText(ec)};
  }
  const QString lockName = QFile::decodeName(QByteArray::fromStdString(target->string() + ".lock"));
  QLockFile lock(lockName);
  // A lock file left empty by a process killed while making it names no process to ask about;
  // after this age it is tried as stale, which succeeds only when no live holder has it locked.
  lock.setStaleLockTime(std::chrono::milliseconds(kStaleLockMs));
  if (!lock.tryLock(kLockTimeoutMs)) return {false, lockProblem(lock, lockName)};

  // Read again under the lock: another copy may have written since this one read the file.
  const FileContents old = readProfileFile(target->string());
  if (!old.problem.empty()) return {false, old.problem};
  const std::string text = applyEntries(old.text, entries);
  if (text.size() > kMaxProfileBytes) return {false, "the profile would grow larger than 1 MiB"};
  reason = replaceFile(*target, text, old);
  return {reason.empty(), reason};
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  const ProfileEntry entry{section, key, value};
  return WriteProfileStrings({&entry, 1}).ok;
}

}  // namespace platform
