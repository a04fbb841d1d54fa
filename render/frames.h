// Many pictures from one process: a time-lapse of numbered frames, and a wallpaper file kept
// current. Both take the pictures from a draw function (a Scene, usually) and write every file
// by one atomic replacement.
#pragma once

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clockface/crispmap.h"

namespace render {

// Most frames one sequence may have.
inline constexpr std::int64_t kMaxFrames = 100'000;
// Shortest wallpaper interval, seconds.
inline constexpr std::int64_t kMinWatchSeconds = 10;
// zlib level of frame files, by measurement (bench_frames BM_EncodeLevel, the default picture
// and a crisp 1920 x 960 map): level 0 saves a third of the time but writes files 15 and 7
// times larger; level 6 (zlib's default) takes 3.5 and 1.8 times as long for files a third and
// a fifth smaller; level 9 takes 40 times as long.
inline constexpr int kFrameZlibLevel = 1;

// The frames a time-lapse may hold drawn but not yet written: as many as fit in budget bytes
// with their encoding copies (the picture, its palette copy and its bytes: about 2.5 times
// pictureBytes each), from 1 up to most, which is at least 1. Computed in Size without
// overflow: with a 32-bit size_t (i386), pictureBytes * 5 would wrap from about 820 MiB and
// let dozens of frames of 16384 x 13200 wait at once.
template <std::unsigned_integral Size>
constexpr Size framesInFlight(Size pictureBytes, Size budget, Size most) {
  constexpr Size kMax = std::numeric_limits<Size>::max();
  // A frame's share past kMax is more than any budget.
  if (pictureBytes / 2 > (kMax - 3) / 5) return 1;
  // pictureBytes * 5 / 2 + 1, rounded down as that is.
  const Size perFrame = 5 * (pictureBytes / 2) + 2 * (pictureBytes % 2) + 1;
  return std::clamp<Size>(budget / perFrame, 1, most);
}

// The picture for an instant (seconds since 1970); a null image when the memory for it cannot
// be had.
using DrawFunction = std::function<QImage(std::int64_t)>;

// DURATION: a positive whole number followed by s, m, h or d ("90s", "10m", "1h", "1d"), in
// seconds; nothing, with *error set to one line, for anything else, zero or more than
// 100,000 days.
std::optional<std::int64_t> parseDuration(std::string_view text, std::string* error);

// SECONDS of --watch: a whole number, at least kMinWatchSeconds (and at most a day); nothing,
// with *error set to one line, otherwise.
std::optional<std::int64_t> parseWatchSeconds(std::string_view text, std::string* error);

// The instants from, from + step, ... up to to inclusive (to itself when the step lands on
// it). Nothing, with *error set, for a step of zero or less, to before from, or more than
// kMaxFrames frames; nothing is allocated before the count is checked.
std::optional<std::vector<std::int64_t>> frameInstants(std::int64_t from, std::int64_t to, std::int64_t step,
                                                       std::string* error);

// A frame file name pattern: text with exactly one printf-style integer field (%d or %i,
// with the flags - 0 + space, and a width up to 32, as "%05d"); "%%" stands for a percent
// sign. Any other use of % is an error.
class FramePattern {
 public:
  static std::optional<FramePattern> parse(std::string_view pattern, std::string* error);
  // The name of frame `index` (0 ...).
  std::string fileName(std::int64_t index) const;

 private:
  std::string before_, after_;  // literal text around the field, "%%" already undone
  std::string field_;           // the field as printf takes it, with the length modifier ll
};

// A file replaced in one step: prepare() writes the bytes to a new hidden file beside the
// target and syncs them to disk, commit() renames it over the target, so that a reader sees
// the old file or the new one, never a part. The target is path, or where path links to (made
// there when the link names no file yet); the mode of a file that was there is kept, and its
// owner where allowed (root), a new one gets 0666 less the umask. Anything but a
// regular file (a folder, FIFO, device or socket), and a file the process may not write, is
// refused and left alone, never opened.
// The temporary file is removed on every failure and when the object goes unused. Frames are
// written with it rather than with userfiles::replaceAtomically, which does both steps at once
// and syncs the folder too: the frames' writes and syncs go on together on the pool while only
// their renames wait their turn (measured: 100 frames 81 ms against 148 ms with whole writes in
// order).
class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : path_(std::move(path)) {}
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Each false with *error set to one line.
  bool prepare(const QByteArray& bytes, std::string* error);
  bool commit(std::string* error);

 private:
  std::string path_, target_, temporary_;
};

// AtomicFile's prepare and commit at once, with SIGINT, SIGTERM and SIGHUP held back meanwhile
// so that a stop never leaves the hidden temporary file: one that came acts once the file is in
// place (at once, unless the caller holds them too).
bool writeFileAtomically(const std::string& path, const QByteArray& bytes, std::string* error);

struct SequenceSettings {
  int threads = 0;  // encoding threads; 0: one per core
  int zlibLevel = kFrameZlibLevel;
  FILE* progress = nullptr;  // where to write the progress line; nullptr: none
};

struct SequenceResult {
  std::int64_t written = 0;  // frames written, 0 ... written - 1
  bool interrupted = false;  // stopped by SIGINT, SIGTERM or SIGHUP
  std::string error;         // one line when a frame could not be drawn, encoded or written
};

// Checks, before anything is written, that every frame's name can be written: its folder
// exists and the name is no folder, FIFO, device or socket, nor a file the process may not
// write. Runs through writeFrames too.
bool checkFrameNames(std::int64_t count, const FramePattern& pattern, std::string* error);

// Holds SIGINT, SIGTERM and SIGHUP back (those the process does not ignore) on the calling thread and
// on every thread started from it later, for the rest of the process: called first in main,
// before Qt starts a thread, for a time-lapse or --watch. One that arrives while the program
// starts then waits for writeFrames or watchFile to take it, instead of ending the process by
// the signal (status 143, not the 1 or 0 they give).
void holdStopSignals();

// Draws every instant on the calling thread in order, encodes the frames as PNG on a pool of
// threads (a bounded number waiting at once; on the calling thread too when the system starts
// no thread, as under a process limit), and writes frame k to pattern.fileName(k) in
// order, each atomically, from the pool (the encoding, writing and syncing of frames go on at
// once; only the renames into place wait for the frame before). Stops at the first failure (the frames before
// it stay written) or when SIGINT, SIGTERM or SIGHUP arrives: those are held back while it runs and looked at
// before the first frame and after each one, so no write is ever cut; the frames drawn by then are written.
// With settings.progress, a line "frame n of N, F frames/s" is rewritten in place (carriage return) at most
// ten times a second, and ended with a newline.
SequenceResult writeFrames(std::span<const std::int64_t> instants, const FramePattern& pattern,
                           const DrawFunction& draw, const SequenceSettings& settings = {});

// Keeps path a picture of the present: draws `now()` and writes the PNG (zlib level
// kFrameZlibLevel) by userfiles::replaceAtomically at once and then just after every whole
// period of the wall clock since 1970 (each minute at :00 for a minute), skipping the
// write when the picture equals the one last written and the file is still there. Returns 0
// when SIGINT, SIGTERM or SIGHUP arrives (held back while it runs, so a signal never cuts a write: no
// temporary file is left; one already held when it starts ends it before the first picture), or 2 with *error
// set to one line when a picture cannot be drawn or path cannot be written (its folder gone, say). The caller
// checks that the period is at least kMinWatchSeconds; tests use shorter ones.
int watchFile(const std::string& path, std::chrono::milliseconds period, const DrawFunction& draw,
              const std::function<std::int64_t()>& now, std::string* error);

// True when a progress line belongs on standard error: it is a terminal.
bool progressWanted();

// What umbrixwin-render draws for each instant of a sequence or of --watch: the arguments of
// renderPicture, and the crisp options when the map is drawn crisp.
struct PictureKind {
  int width = 640, height = 320;
  bool showTime = false, invert = false;
  int bandHeight = 0;  // clockface::unscaledBandHeight() when showTime is set
  std::optional<clockface::CrispOptions> crisp;
};

// --from/--to/--step -o PATTERN: checks the range, the step and the pattern (and every frame's
// name) and writes nothing when one is wrong; then writes the frames with a Scene, a progress
// line on standard error when it is a terminal. Returns the exit status: 0 all written, 1
// stopped by SIGINT, SIGTERM or SIGHUP, 2 with *error set to one line.
int runFrames(const PictureKind& kind, std::int64_t from, std::int64_t to, std::int64_t step,
              const std::string& pattern, std::string* error);

// --watch SECONDS -o FILE: watchFile with a Scene and the system clock. SECONDS below
// kMinWatchSeconds is an error. Returns the exit status of watchFile (2 with *error set).
int runWatch(const PictureKind& kind, std::int64_t seconds, const std::string& path, std::string* error);

}  // namespace render
