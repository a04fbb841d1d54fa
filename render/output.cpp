#include "render/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

#include "render/frames.h"

namespace render {
namespace {

// The descriptor a name of one stands for (/dev/stdout is 1), or nothing. Writing to the
// descriptor itself keeps what the shell set up: appending for >>, a socket, a closed output.
std::optional<int> namedDescriptor(std::string_view path) {
  if (path == "-" || path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    int fd = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size()) return fd;
  }
  return std::nullopt;
}

std::string describe(const std::string& path) {
  return path == "-" ? "cannot write to standard output" : "cannot write '" + path + "'";
}

bool writeAll(int fd, const QByteArray& bytes, const std::string& path, std::string* error) {
  const char* p = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = describe(path) + ": " + std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writesThrough(const std::string& path) {
  if (namedDescriptor(path)) return true;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

bool writeOutput(const std::string& path, const QByteArray& bytes, std::string* error) {
  if (const auto fd = namedDescriptor(path)) return writeAll(*fd, bytes, path, error);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
      *error = describe(path) + ": " +
               (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file, pipe or character device");
      return false;
    }
    // Opening a FIFO waits for its reader, as for any writer.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      *error = describe(path) + ": " + std::strerror(errno);
      return false;
    }
    const bool written = writeAll(fd, bytes, path, error);
    if (::close(fd) != 0 && written) {
      *error = describe(path) + ": " + std::strerror(errno);
      return false;
    }
    return written;
  }
  // A regular file or none yet, replaced as the frames are. Not QSaveFile: Qt 6.4's commit()
  // does not see a write that fails in its final flush (a full disk), and renames the short file
  // over the old one.
  return writeFileAtomically(path, bytes, error);
}

}  // namespace render
