// Time-lapse frames and the wallpaper loop; see frames.h.
#include "render/frames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <memory>

#include "render/snapshot.h"

namespace render {

namespace {

constexpr std::int64_t kMaxDurationDays = 100'000;

// SIGINT and SIGTERM, held back on the calling thread (and on the threads it starts) for the
// object's life; pending() takes one that arrived meanwhile.
class HeldSignals {
 public:
  HeldSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // True when a signal was taken within `wait` (zero: only one already there).
  bool take(std::chrono::milliseconds wait) {
    const auto ms = std::max<std::int64_t>(0, wait.count());
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)};
    for (;;) {
      const int sig = sigtimedwait(&set_, nullptr, &ts);
      if (sig > 0) return true;
      if (errno != EINTR) return false;  // EAGAIN: the time is up
    }
  }

 private:
  sigset_t set_, old_;
};

bool isRegularOrAbsent(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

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
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' ||
      digits.front() == '+')
    return bad("want a whole number before the unit");
  if (n == 0) return bad("a step of zero");
  if (n > kMaxDurationDays * 86400 / unit) return bad("longer than 100000 days");
  return n * unit;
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
    while (j < pattern.size() && std::strchr("-0+ ", pattern[j]) != nullptr) ++j;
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

bool writeFileAtomically(const std::string& path, const QByteArray& bytes, std::string* error) {
  if (!isRegularOrAbsent(path)) {
    *error = "'" + path + "' is not a regular file; not replacing it";
    return false;
  }
  QSaveFile file(QString::fromStdString(path));
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = "cannot write '" + path + "': " + file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  return true;
}

SequenceResult writeFrames(std::span<const std::int64_t> instants, const FramePattern& pattern,
                           const DrawFunction& draw, const SequenceSettings& settings) {
  HeldSignals held;  // before the pool's threads start, so that they hold the signals too
  SequenceResult result;
  Progress progress(settings.progress, static_cast<std::int64_t>(instants.size()));
  QThreadPool pool;
  pool.setMaxThreadCount(settings.threads > 0 ? settings.threads : QThread::idealThreadCount());
  // Frames drawn but not written yet: enough to keep every thread busy, few enough to bound
  // the memory (two pictures and their bytes each).
  const std::size_t window = 2 * static_cast<std::size_t>(pool.maxThreadCount());
  std::deque<std::future<QByteArray>> pending;

  const auto writeFront = [&]() {
    const QByteArray bytes = pending.front().get();
    pending.pop_front();
    if (bytes.isEmpty()) {
      result.error = "cannot encode frame " + std::to_string(result.written);
      return false;
    }
    if (!writeFileAtomically(pattern.fileName(result.written), bytes, &result.error)) return false;
    ++result.written;
    progress.frameDone(result.written);
    return true;
  };
  const auto ready = [](std::future<QByteArray>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };

  // Frames drawn before a failure to draw are still written; nothing after a failure to
  // write or a signal.
  bool ok = true, drawing = true;
  const auto interrupted = [&]() { return result.interrupted = held.take(std::chrono::milliseconds(0)); };
  for (std::size_t k = 0; ok && drawing && k < instants.size(); ++k) {
    QImage picture = draw(instants[k]);
    if (picture.isNull()) {
      result.error = "cannot draw frame " + std::to_string(k);
      drawing = false;
      break;
    }
    auto promise = std::make_shared<std::promise<QByteArray>>();
    pending.push_back(promise->get_future());
    pool.start([promise, picture = std::move(picture), level = settings.zlibLevel]() {
      promise->set_value(encodePng(picture, level));
    });
    while (ok && !pending.empty() && (pending.size() >= window || ready(pending.front()))) {
      ok = writeFront() && !interrupted();
    }
  }
  while (ok && !pending.empty()) ok = writeFront() && !interrupted();
  pool.waitForDone();  // frames left unwritten after a failure are dropped
  return result;
}

int watchFile(const std::string& path, std::chrono::milliseconds period, const DrawFunction& draw,
              const std::function<std::int64_t()>& now, std::string* error) {
  HeldSignals held;
  using Clock = std::chrono::steady_clock;
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  QImage last;
  auto next = Clock::now();
  for (;;) {
    if (!QDir(folder).exists()) {
      *error = "the folder of '" + path + "' is gone";
      return 2;
    }
    const QImage picture = draw(now());
    if (picture.isNull()) {
      *error = "cannot draw the picture";
      return 2;
    }
    if (picture != last) {
      const QByteArray bytes = encodePng(picture, kFrameZlibLevel);
      if (bytes.isEmpty()) {
        *error = "cannot encode the picture";
        return 2;
      }
      if (!writeFileAtomically(path, bytes, error)) return 2;
      last = picture;
    }
    // The next rewrite at the next whole period from the start; one missed (a suspended
    // machine) is not made up for.
    next += period;
    const auto t = Clock::now();
    if (next < t) next = t + period;
    if (held.take(std::chrono::duration_cast<std::chrono::milliseconds>(next - t))) return 0;
  }
}

bool progressWanted() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace render
