// Reading, replacing and locking the user's files with POSIX calls: Qt's QFile and QSaveFile
// can be kept neither from opening a FIFO (and blocking in the open) nor from renaming over one.
#include "userfiles/userfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace userfiles {

namespace {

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
  // Hands the descriptor over; it is no longer closed here.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now; the errno of close(), or 0.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string tooLarge(std::size_t maxBytes) {
  return maxBytes == kMaxTextBytes ? std::string(kTooLarge)
                                   : "larger than " + std::to_string(maxBytes) + " bytes";
}

// Why a file of status st may not be read as text of at most maxBytes; empty when it may.
std::string judge(const struct stat& st, std::size_t maxBytes) {
  if (!S_ISREG(st.st_mode)) return std::string(kNotRegular);
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge(maxBytes);
  return {};
}

// Writes all of bytes to fd; 0 or the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Makes a new file ".NAME.XXXXXX" beside target; its descriptor (or -1, errno set) and name.
// 0666 like any new file: the umask then gives a new profile the user's usual permissions.
int makeTemporary(const std::string& target, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // The dot before NAME and the suffix after it must fit in one name.
  const std::string base = cutName(nameOf(target), NAME_MAX - 8);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    name = folderOf(target) + "/." + base + "." + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes who holds the lock into it as QLockFile does (process id, program name, host name, one
// a line), so that a message can name the holder and Qt's QLockFile sees at once that the lock of
// a dead process is stale. Best effort: the lock holds without it.
void sayWhoHolds(int fd) {
  char exe[4096] = {}, host[256] = {};
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string program = n > 0 ? nameOf(std::string(exe, static_cast<std::size_t>(n))) : std::string();
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string who = std::to_string(::getpid()) + "\n" + program + "\n" + host + "\n";
  if (::ftruncate(fd, 0) == 0) [[maybe_unused]]
    const ssize_t written = ::pwrite(fd, who.data(), who.size(), 0);
}

// The process id on the first line of the lock file open as fd, or 0 when there is none.
long holderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && *end == '\n' ? pid : 0;
}

}  // namespace

std::string errorText(int e) {
  std::string s = std::strerror(e);
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  std::string dir = found->pw_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string resolveLinks(const std::string& path, std::string& reason) {
  std::string p = path;
  for (int depth = 0; depth <= 40; ++depth) {  // 40 links followed, the kernel's own limit
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (depth == 40) break;  // a 41st link
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = ::readlink(p.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
      reason = errorText(n < 0 ? errno : ENAMETOOLONG);
      return {};
    }
    const std::string t(target.data(), static_cast<std::size_t>(n));
    p = t.starts_with('/') ? t : folderOf(p) + "/" + t;
  }
  reason = errorText(ELOOP);
  return {};
}

std::string regularOrMissing(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : errorText(errno);
  return S_ISREG(st.st_mode) ? std::string() : std::string(kNotRegular);
}

TextFile readTextFile(const std::string& path, std::size_t maxBytes) {
  TextFile f;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) f.problem = errorText(errno);
    return f;
  }
  if (f.problem = judge(st, maxBytes); !f.problem.empty()) return f;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno != ENOENT) f.problem = errorText(errno);
    return f;
  }
  if (::fstat(fd.get(), &st) != 0) {
    f.problem = errorText(errno);
    return f;
  }
  if (f.problem = judge(st, maxBytes); !f.problem.empty()) return f;
  // The file may have grown since fstat: read at most one chunk past the bound.
  std::string bytes;
  std::vector<char> chunk(65536);
  while (bytes.size() <= maxBytes) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.problem = errorText(errno);
      return f;
    }
    if (n == 0) break;
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (bytes.size() > maxBytes) {
    f.problem = tooLarge(maxBytes);
    return f;
  }
  if (bytes.find('\0') != std::string::npos ||
      !QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8()) {
    f.problem = std::string(kNotText);
    return f;
  }
  f.exists = true;
  f.bytes = std::move(bytes);
  return f;
}

std::string cutName(std::string_view name, std::size_t room) {
  if (name.size() <= room) return std::string(name);
  while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80) --room;
  return std::string(name.substr(0, room));
}

std::string replaceAtomically(const std::string& path, std::string_view bytes) {
  std::string reason;
  const std::string target = resolveLinks(path, reason);
  if (target.empty()) return reason;
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return errorText(errno);
  if (exists && !S_ISREG(old.st_mode)) return std::string(kNotRegular);
  // A file its writer may not write stays, though its folder would take the rename: a read-only
  // profile (or another user's) is how a user or an administrator keeps it as it is.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errorText(errno);

  std::string tempName;
  Fd fd(makeTemporary(target, tempName));
  if (fd.get() < 0) return errorText(errno);
  int err = 0;
  if (exists) {
    // Only root may give a file away; otherwise the new file keeps the user's own owner.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) [[maybe_unused]]
      const int ignored = ::fchown(fd.get(), old.st_uid, old.st_gid);
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0) err = writeAll(fd.get(), bytes);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (const int closeErr = fd.close(); err == 0) err = closeErr;
  if (err == 0 && ::rename(tempName.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tempName.c_str());
    return errorText(err);
  }
  // The rename reaches the disk with the folder.
  Fd dir(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

FileLock::FileLock(std::string lockPath, std::chrono::milliseconds timeout) : path_(std::move(lockPath)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Never opened when it is something else than a regular file (checked before and after).
    struct stat st {};
    const bool odd = ::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    Fd fd(
        odd ? -1
            : ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (odd || (fd.get() >= 0 && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))) {
      problem_ = "the lock file " + path_ + " is " + std::string(kNotRegular);
      return;
    }
    if (fd.get() < 0) {
      problem_ = "the lock file " + path_ + " cannot be made: " + errorText(errno);
      return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      // The file locked must still be the one the name gives: a holder that released it since
      // our open removed it, and another process may have made a new one.
      struct stat named {};
      if (::fstat(fd.get(), &st) == 0 && ::stat(path_.c_str(), &named) == 0 && st.st_dev == named.st_dev &&
          st.st_ino == named.st_ino) {
        sayWhoHolds(fd.get());
        fd_ = fd.release();
        return;
      }
      continue;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      problem_ = "the lock file " + path_ + " cannot be locked: " + errorText(errno);
      return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      const long holder = holderOf(fd.get());
      problem_ = "the lock file " + path_ + " is held by another program" +
                 (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

FileLock::~FileLock() {
  if (fd_ < 0) return;
  // Removed while still locked, so that no one locks the old file after it is gone.
  ::unlink(path_.c_str());
  ::close(fd_);
}

}  // namespace userfiles
