// Time-lapse frames and the wallpaper loop; see frames.h.
#include "render/frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "render/snapshot.h"
#include "userfiles/userfile.h"

namespace render {

namespace {

constexpr std::int64_t kMaxDurationDays = 100'000;

// Memory the frames waiting to be encoded and written may take at once, bytes.
constexpr std::size_t kInFlightBytes = std::size_t{512} << 20;

// SIGINT, SIGTERM and SIGHUP (the terminal closed), held back on the calling thread (and on the
// threads it starts) for the object's life; take() takes one that arrived meanwhile. One that
// the process ignores (as a shell makes a background job ignore SIGINT, and nohup SIGHUP) is
// left ignored: a blocked signal would be kept pending and taken, ignored or not.
sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&set, sig);
  }
  return set;
}

class HeldSignals {
 public:
  HeldSignals() : set_(stopSignals()) { pthread_sigmask(SIG_BLOCK, &set_, &old_); }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // True when a signal was taken within `wait` (zero: only one already there).
  bool take(std::chrono::milliseconds wait) {
    // The end on steady_clock: CLOCK_MONOTONIC, the clock of sigtimedwait's timeout (it stands
    // still while the machine sleeps). A stop and SIGCONT end sigtimedwait early with EINTR, and
    // it leaves its timeout unchanged: the wait goes on for what is left, not for all of it again.
    const auto end = std::chrono::steady_clock::now() + std::max(wait, std::chrono::milliseconds(0));
    for (;;) {
      const std::int64_t ns = std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now())
                 .count());
      timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
      const int sig = sigtimedwait(&set_, nullptr, &ts);
      if (sig > 0) return true;
      if (errno != EINTR) return false;  // EAGAIN: the time is up
    }
  }

 private:
  sigset_t set_, old_;
};

std::string systemError(const std::string& what, const std::string& path) {
  return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

// Writes all of bytes to fd.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

// Threads that run the tasks given to them, in turn, until the object goes. They are all
// started at once; those the system refuses (a limit on processes or on memory) are left out,
// and with none at all each task runs on the calling thread as it is given. Not QThreadPool: a
// thread it cannot start keeps the task handed to it, which then never runs, and the pool's
// destructor waits for that task for ever.
class Workers {
 public:
  explicit Workers(int count) {
    for (int k = 0; k < count; ++k) {
      try {
        threads_.emplace_back([this] { work(); });
      } catch (const std::exception&) {  // std::system_error (EAGAIN), or bad_alloc
        break;
      }
    }
  }
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Threads started; 0 when the tasks run on the calling thread.
  int count() const { return static_cast<int>(threads_.size()); }

  void run(std::function<void()> task) {
    if (threads_.empty()) {
      task();
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // closed, and nothing left to do
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  std::vector<std::thread> threads_;  // last: started once the rest is there
};

// A "frame n of N, F frames/s" line rewritten in place at most ten times a second.
class Progress {
 public:
  Progress(FILE* out, std::int64_t total) : out_(out), total_(total), start_(Clock::now()), shown_(start_) {}
  void frameDone(std::int64_t done) {
    if (out_ == nullptr) return;
    const auto t = Clock::now();
    if (done < total_ && t - shown_ < std::chrono::milliseconds(100)) return;
    shown_ = t;
    const double seconds = std::chrono::duration<double>(t - start_).count();
    std::fprintf(out_, "\rframe %lld of %lld, %.1f frames/s", static_cast<long long>(done),
                 static_cast<long long>(total_), seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    std::fflush(out_);
    printed_ = true;
  }
  ~Progress() {
    if (printed_) std::fputc('\n', out_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  FILE* out_;
  std::int64_t total_;
  Clock::time_point start_, shown_;
  bool printed_ = false;
};

}  // namespace

std::optional<std::int64_t> parseDuration(std::string_view text, std::string* error) {
  const auto bad = [&](const char* why) -> std::optional<std::int64_t> {
    *error = "bad duration '" + std::string(text) + "': " + why;
    return std::nullopt;
  };
  if (text.size() < 2) return bad("want a number and a unit, as 90s, 10m, 1h or 1d");
  std::int64_t unit = 0;
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 86400;
      break;
    default:
      return bad("the unit is one of s, m, h, d");
  }
  const std::string_view digits = text.substr(0, text.size() - 1);
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (end != digits.data() + digits.size() || digits.front() == '-' || digits.front() == '+' ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    return bad("want a whole number before the unit");
  if (ec == std::errc::result_out_of_range) return bad("longer than 100000 days");  // past 64 bits
  if (n == 0) return bad("a step of zero");
  if (n > kMaxDurationDays * 86400 / unit) return bad("longer than 100000 days");
  return n * unit;
}

std::optional<std::int64_t> parseWatchSeconds(std::string_view text, std::string* error) {
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < kMinWatchSeconds ||
      n > 86400) {
    *error = "bad --watch interval '" + std::string(text) + "': want whole seconds, 10 ... 86400";
    return std::nullopt;
  }
  return n;
}

std::optional<std::vector<std::int64_t>> frameInstants(std::int64_t from, std::int64_t to, std::int64_t step,
                                                       std::string* error) {
  if (step <= 0) {
    *error = "the step must be longer than zero";
    return std::nullopt;
  }
  if (to < from) {
    *error = "--to is before --from";
    return std::nullopt;
  }
  // (to - from) / step + 1 frames; the division first, so that nothing overflows.
  const std::int64_t count = (to - from) / step + 1;
  if (count > kMaxFrames) {
    *error = std::to_string(count) + " frames; at most " + std::to_string(kMaxFrames) + " are allowed";
    return std::nullopt;
  }
  std::vector<std::int64_t> out(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) out[static_cast<std::size_t>(k)] = from + k * step;
  return out;
}

std::optional<FramePattern> FramePattern::parse(std::string_view pattern, std::string* error) {
  const auto bad = [&](const std::string& why) -> std::optional<FramePattern> {
    *error = "bad frame pattern '" + std::string(pattern) + "': " + why;
    return std::nullopt;
  };
  FramePattern out;
  bool haveField = false;
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    std::string& literal = haveField ? out.after_ : out.before_;
    if (pattern[k] != '%') {
      literal += pattern[k];
      continue;
    }
    if (k + 1 < pattern.size() && pattern[k + 1] == '%') {
      literal += '%';
      ++k;
      continue;
    }
    std::size_t j = k + 1;
    while (j < pattern.size() && pattern[j] != '\0' && std::strchr("-0+ ", pattern[j]) != nullptr) ++j;
    const std::size_t widthAt = j;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
    if (j - widthAt > 2 || (j > widthAt && std::stoi(std::string(pattern.substr(widthAt, j - widthAt))) > 32))
      return bad("a field wider than 32");
    if (j == pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i'))
      return bad("% starts no integer field (%d, %05d, ...); write %% for a percent sign");
    if (haveField) return bad("more than one %d field");
    haveField = true;
    out.field_ = std::string(pattern.substr(k, j - k)) + "lld";
    k = j;
  }
  if (!haveField) return bad("no %d field for the frame number");
  return out;
}

std::string FramePattern::fileName(std::int64_t index) const {
  char number[48];
  // field_ is a checked integer conversion, at most 32 wide.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(number, sizeof number, field_.c_str(), static_cast<long long>(index));
#pragma GCC diagnostic pop
  return before_ + number + after_;
}

AtomicFile::~AtomicFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool AtomicFile::prepare(const QByteArray& bytes, std::string* error) {
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    *error = systemError("look at", path_);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    *error = "'" + path_ + "' is not a regular file; not replacing it";
    return false;
  }
  // A picture its writer may not write (made read-only, or another user's) stays, though its
  // folder would take the rename.
  if (exists && ::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
    *error = systemError("write", path_);
    return false;
  }
  // The file itself when path is a link to one, or the file a link names that is not made yet:
  // the link stays a link.
  std::string reason;
  target_ = userfiles::resolveLinks(path_, reason);
  if (target_.empty()) {
    *error = "cannot look at '" + path_ + "': " + reason;
    return false;
  }

  const auto slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  static std::atomic<unsigned> serial{0};
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    const std::string suffix = "." + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".tmp";
    // The dot before the base and the suffix after it must fit in one name.
    temporary_ = folder + "." + userfiles::cutName(base, NAME_MAX - 1 - suffix.size()) + suffix;
    // 0666: the umask applies, as to any new file.
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = systemError("write", path_);
    temporary_.clear();
    return false;
  }
  // Only root may give a file away (a user's picture rendered by root stays the user's); otherwise
  // the new file keeps the writer's own owner.
  if (exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) [[maybe_unused]]
    const int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  const bool ok =
      (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && writeAll(fd, bytes) && ::fdatasync(fd) == 0;
  if (!ok) *error = systemError("write", path_);
  if (::close(fd) != 0 && ok) {
    *error = systemError("write", path_);
    return false;
  }
  return ok;
}

bool AtomicFile::commit(std::string* error) {
  if (temporary_.empty() || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = systemError("write", path_);
    return false;
  }
  temporary_.clear();
  return true;
}

bool writeFileAtomically(const std::string& path, const QByteArray& bytes, std::string* error) {
  const HeldSignals held;
  AtomicFile file(path);
  return file.prepare(bytes, error) && file.commit(error);
}

bool checkFrameNames(std::int64_t count, const FramePattern& pattern, std::string* error) {
  for (std::int64_t k = 0; k < count; ++k) {
    const std::string name = pattern.fileName(k);
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        *error = "'" + name + "' is not a regular file; not replacing it";
        return false;
      }
      if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        *error = systemError("write", name);
        return false;
      }
      continue;
    }
    if (errno != ENOENT) {  // a name too long, a folder that may not be searched, a loop of links
      *error = systemError("write", name);
      return false;
    }
    const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
    if (!QFileInfo(folder).isDir()) {
      *error = "cannot write '" + name + "': no folder " + folder.toStdString();
      return false;
    }
  }
  return true;
}

void holdStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SequenceResult writeFrames(std::span<const std::int64_t> instants, const FramePattern& pattern,
                           const DrawFunction& draw, const SequenceSettings& settings) {
  SequenceResult result;
  if (!checkFrameNames(static_cast<std::int64_t>(instants.size()), pattern, &result.error)) return result;
  HeldSignals held;  // before the encoding threads start, so that they hold the signals too
  // One held since the program started (holdStopSignals) stops it before the first frame.
  if (held.take(std::chrono::milliseconds(0))) {
    result.interrupted = true;
    return result;
  }
  Progress progress(settings.progress, static_cast<std::int64_t>(instants.size()));
  Workers pool(settings.threads > 0 ? settings.threads : QThread::idealThreadCount());
  // Frames drawn but not written yet: enough to keep every thread busy, few enough that they
  // and their encoding copies stay within kInFlightBytes (set once the first picture's size
  // is known; at least one frame).
  std::size_t window = 2 * static_cast<std::size_t>(std::max(1, pool.count()));

  // Each frame's task encodes, then waits for the frame before it to be written and writes
  // its own: the files appear in order, and the drawing thread does no file work. A task
  // whose predecessor failed writes nothing and passes the failure on.
  struct Written {
    bool ok = true;
    std::string error;  // of the frame that failed; empty on the frames after it
  };
  std::shared_future<Written> previous;
  std::deque<std::shared_future<Written>> pending;
  bool failed = false;
  const auto collectFront = [&]() {
    const Written w = pending.front().get();
    pending.pop_front();
    if (w.ok && !failed) {
      ++result.written;
      progress.frameDone(result.written);
    } else if (!failed) {
      failed = true;
      result.error = w.error;
    }
  };
  const auto ready = [](const std::shared_future<Written>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };

  for (std::size_t k = 0; k < instants.size() && !failed; ++k) {
    QImage picture = draw(instants[k]);
    if (picture.isNull()) {
      result.error = "cannot draw frame " + std::to_string(k) + ": not enough memory";
      break;
    }
    if (k == 0)
      window = framesInFlight(static_cast<std::size_t>(picture.sizeInBytes()), kInFlightBytes, window);
    auto promise = std::make_shared<std::promise<Written>>();
    std::shared_future<Written> done = promise->get_future().share();
    pool.run([promise, picture = std::move(picture), level = settings.zlibLevel, before = previous,
              name = pattern.fileName(static_cast<std::int64_t>(k)), k]() {
      const QByteArray bytes = encodePng(picture, level);
      Written w;
      AtomicFile file(name);
      if (bytes.isEmpty()) {  // the picture is not null: only the encoder's memory can fail
        w = {false, "cannot encode frame " + std::to_string(k) + ": not enough memory"};
      } else if (std::string error; !file.prepare(bytes, &error)) {
        w = {false, error};
      }
      // In order: the frame before is in place (or failed) before this one goes in.
      if (before.valid() && !before.get().ok) {
        w = {false, {}};
      } else if (std::string error; w.ok && !file.commit(&error)) {
        w = {false, error};
      }
      promise->set_value(std::move(w));
    });
    previous = done;
    pending.push_back(std::move(done));
    while (!pending.empty() && (pending.size() >= window || ready(pending.front()))) collectFront();
    // Frames already drawn are still written.
    if (held.take(std::chrono::milliseconds(0))) {
      result.interrupted = true;
      break;
    }
  }
  const std::string drawError = result.error;
  result.error.clear();
  while (!pending.empty()) collectFront();
  if (result.error.empty()) result.error = drawError;
  return result;
}

int watchFile(const std::string& path, std::chrono::milliseconds period, const DrawFunction& draw,
              const std::function<std::int64_t()>& now, std::string* error) {
  HeldSignals held;
  // One held since the program started (holdStopSignals) ends it before the first picture.
  if (held.take(std::chrono::milliseconds(0))) return 0;
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  QImage last;
  for (bool first = true;; first = false) {
    if (!QDir(folder).exists()) {
      // A folder missing at the start was never there: "gone" would send the user looking for
      // who removed it.
      *error = first ? "cannot write '" + path + "': no folder " + folder.toStdString()
                     : "the folder of '" + path + "' is gone";
      return 2;
    }
    const QImage picture = draw(now());
    if (picture.isNull()) {
      *error = "cannot draw the picture: not enough memory";
      return 2;
    }
    // Also when the file went away (a user's clean-up): the desktop shows what is there.
    if (picture != last || !QFileInfo::exists(QString::fromStdString(path))) {
      const QByteArray bytes = encodePng(picture, kFrameZlibLevel);
      if (bytes.isEmpty()) {  // as for a frame: the picture is not null
        *error = "cannot encode the picture: not enough memory";
        return 2;
      }
      // The user's file: one atomic replacement, as every file of theirs is written.
      const std::string reason = userfiles::replaceAtomically(
          path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
      if (!reason.empty()) {
        *error = "cannot write '" + path + "': " + reason;
        return 2;
      }
      last = picture;
    }
    // The next rewrite just after the next whole period of the wall clock, counted from 1970
    // (every minute at :00 for 60 s), so that a picture with the time band shows the right
    // minute for all of its minute; one missed (a drawing slower than the period) is not made
    // up for. Just after: time() reads a coarse clock that may lag this one by a few
    // milliseconds. The wait stands still while the machine sleeps, so after a resume the
    // picture is renewed at most one period late.
    constexpr std::chrono::milliseconds kPastTheBoundary{15};
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (held.take(period - wall % period + kPastTheBoundary)) return 0;
  }
}

bool progressWanted() {
  return isatty(STDERR_FILENO) == 1;
}

int runFrames(const PictureKind& kind, std::int64_t from, std::int64_t to, std::int64_t step,
              const std::string& pattern, std::string* error) {
  const auto instants = frameInstants(from, to, step, error);
  if (!instants) return 2;
  const auto names = FramePattern::parse(pattern, error);
  if (!names) return 2;
  Scene scene(kind.width, kind.height, kind.showTime, kind.invert, kind.bandHeight, kind.crisp);
  const SequenceResult result =
      writeFrames(*instants, *names, [&](std::int64_t when) { return scene.picture(when); },
                  {0, kFrameZlibLevel, progressWanted() ? stderr : nullptr});
  if (!result.error.empty()) {
    *error = result.error;
    return 2;
  }
  return result.interrupted ? 1 : 0;
}

int runWatch(const PictureKind& kind, std::int64_t seconds, const std::string& path, std::string* error) {
  if (seconds < kMinWatchSeconds) {
    *error = "--watch needs at least " + std::to_string(kMinWatchSeconds) + " seconds";
    return 2;
  }
  Scene scene(kind.width, kind.height, kind.showTime, kind.invert, kind.bandHeight, kind.crisp);
  return watchFile(
      path, std::chrono::seconds(seconds), [&](std::int64_t when) { return scene.picture(when); },
      [] { return static_cast<std::int64_t>(std::time(nullptr)); }, error);
}

}  // namespace render
