// Many pictures from one process: durations, frame lists and name patterns, the atomic write,
// the scene's frames against single renders, the frame writer and the wallpaper loop.
#include "render/frames.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "render/snapshot.h"

namespace {

using render::FramePattern;

constexpr int kBand = 24;
constexpr std::int64_t kSolstice = 1782043200;  // 2026-06-21T12:00:00Z

TEST(ParseDuration, UnitsAndMistakes) {
  struct Case {
    const char* text;
    std::int64_t want;  // -1: an error
  };
  const Case cases[] = {
      {"90s", 90}, {"10m", 600}, {"1h", 3600}, {"1d", 86400}, {"007s", 7},     {"100000d", 8'640'000'000},
      {"0s", -1},  {"", -1},     {"s", -1},    {"5", -1},     {"5x", -1},      {"-5m", -1},
      {"+5m", -1}, {"1.5h", -1}, {"5 m", -1},  {"1H", -1},    {"100001d", -1}, {"99999999999999999999s", -1},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto got = render::parseDuration(c.text, &error);
    if (c.want < 0) {
      EXPECT_FALSE(got.has_value()) << "'" << c.text << "': want an error, got " << got.value_or(0);
      EXPECT_FALSE(error.empty()) << c.text;
      EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
    } else {
      EXPECT_EQ(got, std::optional<std::int64_t>(c.want)) << "'" << c.text << "': " << error;
    }
  }
  // A number past 64 bits is too long a step, not a malformed one.
  for (const char* tooLong : {"100001d", "99999999999999999999s"}) {
    std::string error;
    render::parseDuration(tooLong, &error);
    EXPECT_NE(error.find("longer than 100000 days"), std::string::npos) << tooLong << ": " << error;
  }
}

TEST(ParseWatchSeconds, TenSecondsOrMore) {
  std::string error;
  EXPECT_EQ(render::parseWatchSeconds("10", &error), std::optional<std::int64_t>(10));
  EXPECT_EQ(render::parseWatchSeconds("86400", &error), std::optional<std::int64_t>(86400));
  for (const char* bad : {"9", "0", "-10", "", "10s", "1e3", "86401"}) {
    EXPECT_FALSE(render::parseWatchSeconds(bad, &error).has_value()) << bad;
  }
}

TEST(FrameInstants, InclusiveRangeAndItsLimits) {
  std::string error;
  EXPECT_EQ(render::frameInstants(100, 400, 100, &error), (std::vector<std::int64_t>{100, 200, 300, 400}));
  EXPECT_EQ(render::frameInstants(100, 399, 100, &error), (std::vector<std::int64_t>{100, 200, 300}));
  EXPECT_EQ(render::frameInstants(5, 5, 60, &error), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(render::frameInstants(0, 99'999, 1, &error)->size(), 100'000u) << "the most frames allowed";
  struct Case {
    const char* name;
    std::int64_t from, to, step;
  };
  const Case bad[] = {
      {"zero step", 0, 100, 0},
      {"negative step", 0, 100, -10},
      {"reversed range", 100, 0, 10},
      {"100,001 frames", 0, 100'000, 1},
      {"a step of 1 s over 8000 years (nothing allocated first)", 0, 253402300799, 1},
  };
  for (const Case& c : bad) {
    error.clear();
    EXPECT_FALSE(render::frameInstants(c.from, c.to, c.step, &error).has_value()) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

// The frames waiting at once stay within the budget in a 32-bit size_t too (i386), where
// 16384 x 13200 RGB32 pictures (865 MB) once made pictureBytes * 5 wrap: 30 frames waited and
// the time-lapse ran out of memory at its fourth frame.
TEST(FramesInFlight, StayWithinTheBudgetIn32And64Bits) {
  constexpr std::uint32_t kBudget = std::uint32_t{512} << 20;
  const struct {
    std::uint32_t pictureBytes, want;
  } cases[] = {
      {870'400, 30},       // 640 x 340: as many as the threads take
      {104'857'600, 2},    // 100 MiB: two fit in 512 MiB at 2.5 times each
      {214'748'364, 1},    // 2.5 times is the whole budget less one byte
      {865'075'200, 1},    // 16384 x 13200
      {900'000'000, 1},    // wrapped, 5 times it read as 205 MB
      {1'073'741'824, 1},  // 16384 x 16384, the largest picture
      {0xFFFF'FFFFu, 1},   // the most a 32-bit size holds
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render::framesInFlight<std::uint32_t>(c.pictureBytes, kBudget, 30), c.want) << c.pictureBytes;
    EXPECT_EQ(render::framesInFlight<std::uint64_t>(c.pictureBytes, kBudget, 30), c.want) << c.pictureBytes;
  }
  EXPECT_EQ(render::framesInFlight<std::uint64_t>(std::uint64_t{1} << 40, kBudget, 30), 1u);
  EXPECT_EQ(render::framesInFlight<std::uint64_t>(UINT64_MAX, kBudget, 30), 1u);
}

TEST(FramePattern, OneIntegerFieldAndPercentSigns) {
  struct Good {
    const char* pattern;
    std::int64_t index;
    const char* want;
  };
  const Good good[] = {
      {"frames/day-%05d.png", 42, "frames/day-00042.png"},
      {"%d.png", 123456, "123456.png"},
      {"100%%-%i%%.png", 7, "100%-7%.png"},
      {"x%-4d|.png", 3, "x3   |.png"},
      {"%3d", 1234, "1234"},
      {"%9d", 5, "        5"},
      {"f%10d%%", 5, "f         5%"},
  };
  for (const Good& g : good) {
    std::string error;
    const auto p = FramePattern::parse(g.pattern, &error);
    ASSERT_TRUE(p.has_value()) << g.pattern << ": " << error;
    EXPECT_EQ(p->fileName(g.index), g.want) << g.pattern;
  }
  const char* bad[] = {"frames.png", "%d-%d.png", "%s.png", "%",    "a%5",
                       "%ld.png",    "%100d",     "%33d",   "%.3d", "50%.png"};
  for (const char* b : bad) {
    std::string error;
    EXPECT_FALSE(FramePattern::parse(b, &error).has_value()) << b;
    EXPECT_FALSE(error.empty()) << b;
  }
}

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}

TEST(WriteFileAtomically, ReplacesRegularFilesKeepingTheirModeAndLeavesOthersAlone) {
  QTemporaryDir dir;
  const std::string file = (dir.path() + "/out.png").toStdString();
  std::string error;
  ASSERT_TRUE(render::writeFileAtomically(file, "one", &error)) << error;
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(render::writeFileAtomically(file, "two", &error)) << error;
  QFile f(QString::fromStdString(file));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "two");
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A link to the file: the file is replaced, the link stays.
  const std::string link = (dir.path() + "/link.png").toStdString();
  ASSERT_EQ(::symlink("out.png", link.c_str()), 0);
  ASSERT_TRUE(render::writeFileAtomically(link, "four", &error)) << error;
  EXPECT_EQ(QFileInfo(QString::fromStdString(link)).symLinkTarget(), QString::fromStdString(file));
  f.close();
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "four");

  // Run by root over a user's file, the file stays the user's (with mode 0640 the user could no
  // longer read it otherwise).
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0) << std::strerror(errno);
    ASSERT_TRUE(render::writeFileAtomically(file, "six", &error)) << error;
    ::stat(file.c_str(), &st);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }

  // A link to a file not made yet (a dotfiles link set up before the first picture): the file is
  // made where it points, and the link stays.
  const std::string dangling = (dir.path() + "/dangling.png").toStdString();
  ASSERT_EQ(::symlink("made.png", dangling.c_str()), 0);
  ASSERT_TRUE(render::writeFileAtomically(dangling, "five", &error)) << error;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(dangling)).isSymLink());
  QFile made(dir.path() + "/made.png");
  ASSERT_TRUE(made.open(QIODevice::ReadOnly));
  EXPECT_EQ(made.readAll(), "five");
  ::unlink(dangling.c_str());
  made.remove();

  // Names as long as a folder takes, cut for the temporary file between letters or inside a
  // character of several bytes.
  for (const std::string& name :
       {std::string(251, 'a') + ".png", std::string(236, 'a') + "\u20ac\u20ac\u20ac\u20ac\u20ac.png"}) {
    ASSERT_EQ(name.size(), 255u);
    const std::string path = dir.path().toStdString() + "/" + name;
    EXPECT_TRUE(render::writeFileAtomically(path, "long", &error)) << error;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
    ::unlink(path.c_str());
  }

  const std::string fifo = (dir.path() + "/fifo").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = (dir.path() + "/folder").toStdString();
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
  const std::string nowhere = (dir.path() + "/gone/out.png").toStdString();
  for (const std::string& path : {fifo, folder, nowhere}) {
    error.clear();
    EXPECT_FALSE(render::writeFileAtomically(path, "three", &error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  struct stat fs {};
  ::stat(fifo.c_str(), &fs);
  EXPECT_TRUE(S_ISFIFO(fs.st_mode)) << "the FIFO is still a FIFO";
  EXPECT_EQ(entries(dir.path()), QStringList({"fifo", "folder", "link.png", "out.png"}))
      << "no temporary file left";
}

// A scene's pictures are single renders, whatever came before: steps below a column's move,
// steps of a day, a jump back, and each kind of picture. Three days before the March equinox
// the declination moves fastest: five minutes on, the outline is already another one.
TEST(Scene, EveryPictureIsTheSingleRenderOfItsInstant) {
  const struct {
    std::int64_t start;
    std::vector<std::int64_t> steps;
  } runs[] = {
      {kSolstice, {0, 90, 90, 600, 45, 86400, 86400 * 40, -86400 * 90, 3, 7 * 3600, 1}},
      {1773769560, {0, 300, 300}},  // 2026-03-17T17:46:00Z
  };
  struct Kind {
    const char* name;
    int width, height;
    bool showTime, invert;
    std::optional<clockface::CrispOptions> crisp;
  };
  const Kind kinds[] = {
      {"classic with band", 640, 320 + kBand, true, false, std::nullopt},
      {"classic map only, inverted", 640, 320, false, true, std::nullopt},
      {"classic stretched", 1000, 600, true, false, std::nullopt},
      {"crisp with band and land", 1200, 630, true, false, clockface::CrispOptions{true, true}},
      {"crisp map only, inverted", 900, 450, false, true, clockface::CrispOptions{}},
      {"crisp twilight with band", 800, 424, true, false, clockface::CrispOptions{.twilight = true}},
      {"crisp twilight, two-colour", 800, 400, false, true,
       clockface::CrispOptions{.twilight = true, .look = clockface::Look::TwoColour}},
  };
  for (const auto& run : runs) {
    for (const Kind& k : kinds) {
      render::Scene scene(k.width, k.height, k.showTime, k.invert, kBand, k.crisp);
      std::int64_t when = run.start;
      for (const std::int64_t step : run.steps) {
        when += step;
        const QImage single =
            k.crisp
                ? render::renderCrispPicture(when, k.width, k.height, k.showTime, k.invert, kBand, *k.crisp)
                : render::renderPicture(when, k.width, k.height, k.showTime, k.invert, kBand);
        ASSERT_FALSE(single.isNull());
        EXPECT_TRUE(scene.picture(when) == single) << k.name << " at @" << when;
      }
    }
  }
}

// Distinct little pictures, one per instant.
QImage stripe(std::int64_t when) {
  QImage img(16, 8, QImage::Format_RGB32);
  img.fill(0xFF000000u | static_cast<QRgb>(when * 0x010203));
  return img;
}

TEST(WriteFrames, FramesInOrderEachItsOwnPicture) {
  QTemporaryDir dir;
  std::string error;
  const auto pattern = FramePattern::parse((dir.path() + "/f-%03d.png").toStdString(), &error);
  ASSERT_TRUE(pattern.has_value());
  std::vector<std::int64_t> instants;
  for (int k = 0; k < 40; ++k) instants.push_back(1000 + 7 * k);
  const auto result = render::writeFrames(instants, *pattern, stripe, {3, 1, nullptr});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.written, 40);
  EXPECT_FALSE(result.interrupted);
  ASSERT_EQ(entries(dir.path()).size(), 40);
  for (int k = 0; k < 40; ++k) {
    const QImage got(QString::fromStdString(pattern->fileName(k)));
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32), stripe(instants[static_cast<std::size_t>(k)]))
        << "frame " << k;
  }
}

TEST(WriteFrames, ProgressLineRewrittenInPlaceAndEnded) {
  QTemporaryDir dir;
  std::string error;
  const auto pattern = FramePattern::parse((dir.path() + "/p-%d.png").toStdString(), &error);
  const std::vector<std::int64_t> instants{1, 2, 3, 4, 5};
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  render::writeFrames(instants, *pattern, stripe, {2, 1, out});
  std::rewind(out);
  char text[4096] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  const std::string line(text, n);
  EXPECT_EQ(line.rfind('\r', 0), 0u) << line;
  EXPECT_NE(line.find("frame 5 of 5, "), std::string::npos) << line;
  EXPECT_NE(line.find(" frames/s\n"), std::string::npos) << line;
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line, rewritten in place";
}

TEST(WriteFrames, StopsAtTheFirstFailureKeepingTheFramesBefore) {
  QTemporaryDir dir;
  std::string error;
  const auto pattern = FramePattern::parse((dir.path() + "/f-%d.png").toStdString(), &error);
  const std::vector<std::int64_t> instants{1, 2, 3, 4, 5, 6};
  const auto failAt4 = [](std::int64_t when) { return when == 4 ? QImage() : stripe(when); };
  const auto result = render::writeFrames(instants, *pattern, failAt4, {2, 1, nullptr});
  EXPECT_EQ(result.written, 3);
  EXPECT_EQ(result.error, "cannot draw frame 3: not enough memory");
  EXPECT_EQ(entries(dir.path()), QStringList({"f-0.png", "f-1.png", "f-2.png"}));

  // Names that cannot be written are found before any frame is: a missing folder, and a
  // folder where the fifth frame would go.
  QTemporaryDir other;
  ASSERT_TRUE(QDir().mkdir(other.path() + "/g-4.png"));
  struct Case {
    const char* name;
    QString pattern;
  };
  const Case cases[] = {{"missing folder", dir.path() + "/gone/f-%d.png"},
                        {"a folder", other.path() + "/g-%d.png"}};
  for (const Case& c : cases) {
    const auto p = FramePattern::parse(c.pattern.toStdString(), &error);
    const auto lost = render::writeFrames(instants, *p, stripe, {2, 1, nullptr});
    EXPECT_EQ(lost.written, 0) << c.name;
    EXPECT_FALSE(lost.error.empty()) << c.name;
  }
  EXPECT_EQ(entries(other.path()), QStringList({"g-4.png"})) << "frames written before the check failed";
}

// A frame name that cannot be written is refused before anything is drawn, with the reason
// that holds: a missing folder, or what the system says of the name.
TEST(CheckFrameNames, SaysWhyANameCannotBeWritten) {
  QTemporaryDir dir;
  const std::string root = dir.path().toStdString();
  std::string error;
  ASSERT_TRUE(render::writeFileAtomically(root + "/plain", "x", &error)) << error;
  const struct {
    std::string pattern;
    std::string says;
  } cases[] = {
      {root + "/gone/f%d.png", "no folder " + root + "/gone"},
      {root + "/" + std::string(300, 'a') + "%d.png", std::strerror(ENAMETOOLONG)},  // in the user's language
      {root + "/plain/f%d.png", std::strerror(ENOTDIR)},
  };
  for (const auto& c : cases) {
    const auto pattern = FramePattern::parse(c.pattern, &error);
    ASSERT_TRUE(pattern) << error;
    EXPECT_FALSE(render::checkFrameNames(2, *pattern, &error)) << c.pattern;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The frames of an earlier run are replaced: a name that is a writable file, or none yet.
  ASSERT_TRUE(render::writeFileAtomically(root + "/f0.png", "x", &error)) << error;
  const auto again = FramePattern::parse(root + "/f%d.png", &error);
  ASSERT_TRUE(again) << error;
  EXPECT_TRUE(render::checkFrameNames(2, *again, &error)) << error;
}

TEST(RunFrames, WritesTheSingleRendersOrNothingAtAll) {
  render::PictureKind kind;
  kind.width = 480;
  kind.height = 260;
  kind.showTime = true;
  kind.bandHeight = kBand;
  kind.crisp = clockface::CrispOptions{};
  QTemporaryDir dir;
  const std::string pattern = (dir.path() + "/day-%05d.png").toStdString();
  struct Bad {
    const char* name;
    std::int64_t from, to, step;
    std::string pattern;
  };
  const Bad bad[] = {
      {"reversed range", kSolstice, kSolstice - 60, 60, pattern},
      {"zero step", kSolstice, kSolstice + 60, 0, pattern},
      {"100,001 frames", kSolstice, kSolstice + 100'000, 1, pattern},
      {"no field", kSolstice, kSolstice + 60, 60, (dir.path() + "/day.png").toStdString()},
      {"two fields", kSolstice, kSolstice + 60, 60, (dir.path() + "/%d-%d.png").toStdString()},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_EQ(render::runFrames(kind, b.from, b.to, b.step, b.pattern, &error), 2) << b.name;
    EXPECT_FALSE(error.empty()) << b.name;
    EXPECT_TRUE(entries(dir.path()).isEmpty()) << b.name << ": something was written";
  }

  std::string error;
  ASSERT_EQ(render::runFrames(kind, kSolstice, kSolstice + 2 * 3600, 3600, pattern, &error), 0) << error;
  EXPECT_EQ(entries(dir.path()), QStringList({"day-00000.png", "day-00001.png", "day-00002.png"}));
  for (int k = 0; k < 3; ++k) {
    const QImage got(
        QString::fromStdString(dir.path().toStdString() + "/day-0000" + std::to_string(k) + ".png"));
    EXPECT_EQ(got.convertToFormat(QImage::Format_RGB32),
              render::renderCrispPicture(kSolstice + k * 3600, 480, 260, true, false, kBand, {}))
        << "frame " << k;
  }
}

// Reads inotify events on dir for a while: how often `name` was renamed into place, created,
// and written or closed after writing in place.
struct Watched {
  int renamedIn = 0;
  int created = 0;
  int writtenInPlace = 0;
};
Watched watchEvents(int fd, const std::string& name, std::chrono::milliseconds span) {
  Watched w;
  const auto end = std::chrono::steady_clock::now() + span;
  alignas(inotify_event) char buffer[8192];
  while (std::chrono::steady_clock::now() < end) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0 && name == e->name) {
        if (e->mask & IN_MOVED_TO) ++w.renamedIn;
        if (e->mask & IN_CREATE) ++w.created;
        if (e->mask & (IN_MODIFY | IN_CLOSE_WRITE)) ++w.writtenInPlace;
      }
      p += sizeof(inotify_event) + e->len;
    }
  }
  return w;
}

// Runs watchFile in a child process; the picture changes on the instants the clock gives.
pid_t startWatch(const std::string& path, std::int64_t changeEvery) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::int64_t calls = 0;
    std::string error;
    const int status = render::watchFile(
        path, std::chrono::milliseconds(40), [&](std::int64_t when) { return stripe(when / changeEvery); },
        [&] { return calls++; }, &error);
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(status);
  }
  return pid;
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SIGINT (Ctrl-C) and SIGHUP (the terminal closed) stop a time-lapse after the frames drawn by
// then, each written whole and nothing else left; one the process ignores (SIGINT in a shell's
// background job, SIGHUP under nohup) does not stop it.
TEST(WriteFrames, AStopSignalStopsAfterTheFramesDrawnUnlessItIsIgnored) {
  constexpr int kFrames = 60;
  const struct {
    int sig;
    bool ignored;
  } cases[] = {{SIGINT, false}, {SIGINT, true}, {SIGHUP, false}, {SIGHUP, true}};
  for (const auto [sig, ignored] : cases) {
    QTemporaryDir dir;
    std::string error;
    const auto pattern = FramePattern::parse((dir.path() + "/s-%02d.png").toStdString(), &error);
    ASSERT_TRUE(pattern.has_value());
    int report[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (ignored) std::signal(sig, SIG_IGN);
      std::vector<std::int64_t> instants(kFrames);
      for (int k = 0; k < kFrames; ++k) instants[static_cast<std::size_t>(k)] = k;
      const auto slow = [](std::int64_t when) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return stripe(when);
      };
      const auto result = render::writeFrames(instants, *pattern, slow, {2, 1, nullptr});
      const int written = static_cast<int>(result.written);
      (void)!::write(report[1], &written, sizeof written);
      std::_Exit(result.interrupted ? 1 : 0);
    }
    ::close(report[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::kill(pid, sig);
    const int status = exitStatusOf(pid);
    int written = -1;
    EXPECT_EQ(::read(report[0], &written, sizeof written), static_cast<ssize_t>(sizeof written));
    ::close(report[0]);
    EXPECT_EQ(status, ignored ? 0 : 1) << strsignal(sig) << (ignored ? ", ignored" : ", taken");
    if (ignored) {
      EXPECT_EQ(written, kFrames);
    } else {
      EXPECT_GT(written, 0);
      EXPECT_LT(written, kFrames);
    }
    EXPECT_EQ(entries(dir.path()).size(), static_cast<qsizetype>(written)) << "only whole frames";
    for (int k = 0; k < written; ++k)
      EXPECT_FALSE(QImage(QString::fromStdString(pattern->fileName(k))).isNull()) << "frame " << k;
  }
}

// Where the system starts no thread (ulimit -u, a container's or a unit's task limit), the
// frames are still written, on the calling thread, and the run ends.
TEST(WriteFrames, WritesEveryFrameWhenNoThreadCanBeStarted) {
  QTemporaryDir dir;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::WriteOther | QFile::ExeOther));
  std::string error;
  const auto pattern = FramePattern::parse((dir.path() + "/n-%d.png").toStdString(), &error);
  ASSERT_TRUE(pattern.has_value());
  const std::vector<std::int64_t> instants{1, 2, 3, 4, 5, 6};
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The process limit binds neither root nor a holder of CAP_SYS_RESOURCE: root becomes
    // nobody first.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(3);
    try {
      std::thread([] {}).join();
      std::_Exit(4);  // the limit did not stop a thread: nothing to show here
    } catch (const std::system_error&) {
    }
    const auto result = render::writeFrames(instants, *pattern, stripe, {3, 1, nullptr});
    std::_Exit(result.written == 6 && result.error.empty() ? 0 : 1);
  }
  int status = -1;
  pid_t ended = 0;
  for (int waited = 0; waited < 200 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the frames were still not written after 10 s";
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "the process limit does not bind here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(entries(dir.path()),
            QStringList({"n-0.png", "n-1.png", "n-2.png", "n-3.png", "n-4.png", "n-5.png"}));
}

// A picture drawn whole whose encoding finds no memory (a cap on the address space) is said to
// lack memory, in a time-lapse and for --watch, as a single picture is.
TEST(WriteFrames, AnEncodingWithoutMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap allows";
#else
  QTemporaryDir dir;
  std::string error;
  const auto pattern = FramePattern::parse((dir.path() + "/m-%d.png").toStdString(), &error);
  ASSERT_TRUE(pattern.has_value());
  int report[2] = {-1, -1};
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The encoder's first step copies an ARGB32 picture to RGB32: 64 MiB here, past the cap.
    QImage big(4096, 4096, QImage::Format_ARGB32);
    if (big.isNull()) std::_Exit(3);
    big.fill(0xFF000000u);
    // The address space in use (statm's first field, in pages) and 24 MiB more.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::_Exit(3);
    std::fclose(statm);
    const rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{24} << 20);
    const rlimit cap{room, room};
    if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
    const auto draw = [&](std::int64_t) { return big; };
    const std::vector<std::int64_t> one{1};
    const std::string lines = render::writeFrames(one, *pattern, draw, {1, 1, nullptr}).error + "\n";
    std::string watchError;
    render::watchFile((dir.path() + "/w.png").toStdString(), std::chrono::milliseconds(40), draw,
                      [] { return std::int64_t{0}; }, &watchError);
    const std::string both = lines + watchError;
    (void)!::write(report[1], both.data(), both.size());
    std::_Exit(0);
  }
  ::close(report[1]);
  char text[512] = {};
  const ssize_t n = ::read(report[0], text, sizeof text - 1);
  ::close(report[0]);
  ASSERT_EQ(exitStatusOf(pid), 0);
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
            "cannot encode frame 0: not enough memory\ncannot encode the picture: not enough memory");
  EXPECT_EQ(entries(dir.path()), QStringList()) << "nothing written";
#endif
}

TEST(WatchFile, RenamesChangedPicturesIntoPlaceAndEndsCleanOnSigterm) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/wallpaper.png").toStdString();
  const int fd = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  ::inotify_add_watch(fd, dir.path().toLocal8Bit().constData(),
                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
  // 40 ms a picture, a new picture every 4th: about 25 pictures, 6 or 7 of them new.
  const pid_t pid = startWatch(path, 4);
  const Watched w = watchEvents(fd, "wallpaper.png", std::chrono::milliseconds(1000));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(exitStatusOf(pid), 0);
  ::close(fd);
  EXPECT_EQ(w.writtenInPlace, 0) << "the file itself was written, not replaced";
  EXPECT_EQ(w.created, 0) << "the file was created in place";
  EXPECT_GE(w.renamedIn, 5) << "new pictures are written";
  EXPECT_LE(w.renamedIn, 10) << "unchanged pictures are rewritten";
  EXPECT_EQ(entries(dir.path()), QStringList({"wallpaper.png"})) << "a temporary file is left";
  EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

// The wall clock in milliseconds since 1970, the clock watchFile's periods are whole on.
std::int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// After the first picture, the next ones are drawn just after each whole period of the wall
// clock (each minute at :00 for a minute), not a period after the start: a watch started half
// way through a period draws its second and third pictures early in their periods.
TEST(WatchFile, RenewsOnTheWallClocksWholePeriods) {
  QTemporaryDir dir;
  int report[2] = {-1, -1};
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    while (wallMs() % 1000 < 500 || wallMs() % 1000 > 550)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::int64_t> phases;
    std::string error;
    render::watchFile((dir.path() + "/w.png").toStdString(), std::chrono::milliseconds(1000),
                      [](std::int64_t when) { return stripe(when); },
                      [&] {
                        phases.push_back(wallMs() % 1000);
                        if (phases.size() == 3) {
                          (void)!::write(report[1], phases.data(), phases.size() * sizeof phases[0]);
                          std::_Exit(0);
                        }
                        return static_cast<std::int64_t>(phases.size());
                      },
                      &error);
    std::_Exit(1);
  }
  ::close(report[1]);
  std::int64_t phases[3] = {-1, -1, -1};
  const ssize_t got = ::read(report[0], phases, sizeof phases);
  ::close(report[0]);
  EXPECT_EQ(exitStatusOf(pid), 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof phases));
  EXPECT_GE(phases[0], 500) << "the first picture at once";
  for (const int k : {1, 2})
    EXPECT_LT(phases[k], 400) << "picture " << k << " drawn " << phases[k] << " ms into its second";
}

// A watch stopped (SIGSTOP: a frozen session, Ctrl-Z) over a whole period and continued draws
// its picture at once, for the boundary it missed; it does not wait the whole of the wait it was
// in when it stopped over again.
TEST(WatchFile, AWatchContinuedAfterAStopPastTheBoundaryDrawsAtOnce) {
  QTemporaryDir dir;
  int report[2] = {-1, -1};
  ASSERT_EQ(::pipe(report), 0);
  constexpr std::int64_t kPeriod = 2000;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Started just after a boundary, so that the wait after the first picture is nearly a period.
    while (wallMs() % kPeriod > 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string error;
    std::int64_t calls = 0;
    const int status =
        render::watchFile((dir.path() + "/w.png").toStdString(), std::chrono::milliseconds(kPeriod),
                          [](std::int64_t when) { return stripe(when); },
                          [&] {
                            const std::int64_t at = wallMs();
                            (void)!::write(report[1], &at, sizeof at);
                            return ++calls;
                          },
                          &error);
    std::_Exit(status);
  }
  ::close(report[1]);
  std::int64_t first = 0, second = 0;
  ASSERT_EQ(::read(report[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the wait
  ::kill(pid, SIGSTOP);
  // Continued half a period after the next boundary.
  const std::int64_t boundary = first - first % kPeriod + kPeriod;
  std::this_thread::sleep_for(std::chrono::milliseconds(boundary + kPeriod / 4 - wallMs()));
  const std::int64_t continued = wallMs();
  ::kill(pid, SIGCONT);
  const ssize_t got = ::read(report[0], &second, sizeof second);
  ::kill(pid, SIGTERM);
  ::close(report[0]);
  EXPECT_EQ(exitStatusOf(pid), 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof second));
  EXPECT_LT(second - continued, 700) << "ms from SIGCONT to the next picture";
}

TEST(WatchFile, AnUnchangedPictureIsWrittenAgainOnlyWhenTheFileWentAway) {
  QTemporaryDir dir;
  const std::string path = (dir.path() + "/still.png").toStdString();
  const int fd = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(fd, 0);
  ::inotify_add_watch(fd, dir.path().toLocal8Bit().constData(),
                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
  const pid_t pid = startWatch(path, 1'000'000);  // the same picture all along
  const Watched before = watchEvents(fd, "still.png", std::chrono::milliseconds(300));
  ::unlink(path.c_str());
  const Watched after = watchEvents(fd, "still.png", std::chrono::milliseconds(300));
  ::kill(pid, SIGTERM);
  EXPECT_EQ(exitStatusOf(pid), 0);
  ::close(fd);
  EXPECT_EQ(before.renamedIn, 1) << "about 7 periods, one picture";
  EXPECT_EQ(after.renamedIn, 1) << "put back once";
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path)));
}

TEST(WatchFile, ExitsTwoWhenTheFolderGoesOrTheFileIsNoRegularFile) {
  QTemporaryDir dir;
  const QString sub = dir.path() + "/wall";
  ASSERT_TRUE(QDir().mkdir(sub));
  const pid_t pid = startWatch((sub + "/w.png").toStdString(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The watch may put a new temporary file in the folder while it is being emptied.
  for (int tries = 0; tries < 100 && !QDir(sub).removeRecursively(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(QDir(sub).exists());
  EXPECT_EQ(exitStatusOf(pid), 2);

  // A folder that was never there is not said to be gone.
  std::string error;
  const std::string never = (dir.path() + "/never/w.png").toStdString();
  EXPECT_EQ(render::watchFile(
                never, std::chrono::milliseconds(40), [](std::int64_t) { return stripe(0); },
                [] { return std::int64_t{0}; }, &error),
            2);
  EXPECT_EQ(error, "cannot write '" + never + "': no folder " + (dir.path() + "/never").toStdString());
  EXPECT_EQ(render::watchFile((dir.path() + "/w.png").toStdString(), std::chrono::milliseconds(40),
                              [](std::int64_t) { return QImage(); }, [] { return std::int64_t{0}; }, &error),
            2);
  EXPECT_EQ(error, "cannot draw the picture: not enough memory");

  const std::string fifo = (dir.path() + "/fifo").toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(exitStatusOf(startWatch(fifo, 1)), 2) << "a FIFO is neither replaced nor opened";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
