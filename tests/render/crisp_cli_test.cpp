// umbrixwin-render --crisp, time-lapses and --watch as a user runs them: the crisp coastline's
// pixels, frames that are the single renders, and a wallpaper file only ever renamed into place.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <vector>

namespace {

struct Outcome {
  int status;
  QByteArray err;
};

Outcome run(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(UMBRIXWIN_RENDER), args);
  EXPECT_TRUE(p.waitForFinished(120000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

QStringList entries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Coast pixels of a two-tone map: those of the other colour than most of the square around
// them (the sea is the majority on either side of the terminator), 9 x 9 at 640 pixels wide
// and as much of the Earth at other widths, rows within 86 degrees of latitude. Each run of
// them along a row is added to runs.
long coastPixels(const QImage& map, std::vector<int>* runs) {
  const int w = map.width(), h = map.height(), k = 4 * w / 640;
  std::vector<int> sum(static_cast<std::size_t>(w + 1) * (h + 1), 0);  // white pixels, integral
  const auto at = [&](int x, int y) -> int& { return sum[static_cast<std::size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + (map.pixel(x, y) == 0xFFFFFFFF ? 1 : 0);
  long count = 0;
  const int top = static_cast<int>(h * 4.0 / 180.0), bottom = h - top;
  for (int y = top; y < bottom; ++y) {
    int run = 0;
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - k), x1 = std::min(w, x + k + 1);
      const int y0 = std::max(0, y - k), y1 = std::min(h, y + k + 1);
      const int white = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
      const bool mostlyWhite = 2 * white > (x1 - x0) * (y1 - y0);
      const bool coast = (map.pixel(x, y) == 0xFFFFFFFF) != mostlyWhite;
      count += coast ? 1 : 0;
      if (coast) {
        ++run;
      } else if (run > 0) {
        runs->push_back(run);
        run = 0;
      }
    }
    if (run > 0) runs->push_back(run);
  }
  return count;
}

double shareNotOfThree(const std::vector<int>& runs) {
  long n = 0;
  for (const int r : runs) n += r % 3 != 0 ? 1 : 0;
  return runs.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(runs.size());
}

// At 1920 x 960 the crisp coastline has 2.2 to 4 times the 640 x 320 map's coast pixels, in runs
// mostly not a multiple of 3 long; the stretched picture's runs all are.
TEST(CrispCli, TheCoastlineIsDrawnAtThePicturesSizeNotStretched) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path();
  const QString at = QStringLiteral("@1782043200");
  ASSERT_EQ(run({"--at", at, "--no-time", "-o", d + "/small.png"}).status, 0);
  ASSERT_EQ(run({"--at", at, "--no-time", "--size", "1920x960", "-o", d + "/stretched.png"}).status, 0);
  ASSERT_EQ(run({"--at", at, "--no-time", "--size", "1920x960", "--crisp", "-o", d + "/crisp.png"}).status,
            0);
  std::vector<int> smallRuns, stretchedRuns, crispRuns;
  const long small = coastPixels(QImage(d + "/small.png"), &smallRuns);
  coastPixels(QImage(d + "/stretched.png"), &stretchedRuns);
  const long crisp = coastPixels(QImage(d + "/crisp.png"), &crispRuns);
  ASSERT_GT(small, 1000);
  const double ratio = static_cast<double>(crisp) / static_cast<double>(small);
  EXPECT_GE(ratio, 2.2) << crisp << " crisp against " << small << " coast pixels";
  EXPECT_LE(ratio, 4.0) << crisp << " crisp against " << small << " coast pixels";
  EXPECT_GT(shareNotOfThree(crispRuns), 0.5);
  // The square around a pixel does not fall on the 3 x 3 blocks, which cuts some of their runs.
  EXPECT_LT(shareNotOfThree(stretchedRuns), 0.3) << "the check tells a stretched map";
  std::printf(
      "coast pixels: 640x320 %ld, crisp 1920x960 %ld (%.2fx); runs not of 3: crisp %.2f, stretched %.2f\n",
      small, crisp, ratio, shareNotOfThree(crispRuns), shareNotOfThree(stretchedRuns));
}

// Every frame of a sequence, classic or crisp, is the single render of its instant; a bad
// sequence writes nothing.
TEST(CrispCli, FramesAreTheSingleRendersOrNothingIsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path();
  const std::int64_t from = 1782043200;
  const struct {
    const char* name;
    QStringList extra;
  } kinds[] = {
      {"classic with the band", {}},
      {"crisp, land, twilight, two-colour", {"--crisp", "--land", "--twilight", "--invert", "--no-time"}},
      {"crisp with the Sun over it", {"--crisp", "--sun", "--size", "800x450"}},
      // Layers the classic scene does not draw: each frame is drawn as a single render is.
      {"classic twilight", {"--twilight", "--no-time", "--size", "320x160"}},
      {"classic with the Moon", {"--moon", "--no-time", "--size", "320x160"}},
  };
  for (const auto& k : kinds) {
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    const Outcome r =
        run(QStringList{"--from", QString("@%1").arg(from), "--to", QString("@%1").arg(from + 4 * 1800),
                        "--step", "30m", "-o", d + "/f-%02d.png"} +
            k.extra);
    ASSERT_EQ(r.status, 0) << k.name << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << k.name << ": no progress line without a terminal";
    ASSERT_EQ(entries(d).size(), 5) << k.name;
    for (int i = 0; i < 5; ++i) {
      const QString single = d + "/single.png";
      ASSERT_EQ(run(QStringList{"--at", QString("@%1").arg(from + i * 1800), "-o", single} + k.extra).status,
                0);
      const QImage a(d + QString("/f-%1.png").arg(i, 2, 10, QChar('0'))), b(single);
      ASSERT_FALSE(a.isNull()) << k.name << " frame " << i;
      EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32))
          << k.name << " frame " << i;
    }
  }

  QDir(d).removeRecursively();
  QDir().mkpath(d);
  const QStringList bad[] = {
      {"--from", "@0", "--to", "@6000000", "--step", "1m", "-o", d + "/f%d.png"},  // 100001 frames
      {"--from", "@600", "--to", "@0", "--step", "1m", "-o", d + "/f%d.png"},
      {"--from", "@0", "--to", "@600", "--step", "1m", "-o", d + "/f%d%d.png"},
      {"--from", "@0", "--to", "@600", "--step", "1m", "-o", d + "/gone/f%d.png"},
      // The same through the layered path, which the Sun's marker takes.
      {"--sun", "--from", "@0", "--to", "@6000000", "--step", "1m", "-o", d + "/f%d.png"},
      {"--sun", "--from", "@0", "--to", "@600", "--step", "1m", "-o", d + "/f%d%d.png"},
      {"--sun", "--from", "@0", "--to", "@600", "--step", "1m", "-o", d + "/gone/f%d.png"},
  };
  for (const QStringList& args : bad) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    EXPECT_TRUE(entries(d).isEmpty()) << args.join(' ').toStdString();
  }
}

// --watch writes the file by renames into place only (inotify sees no write to the name
// itself), and SIGTERM ends it with status 0 and no temporary file left.
TEST(CrispCli, WatchRenamesIntoPlaceAndEndsCleanOnSigterm) {
  const QString inotifywait = QStandardPaths::findExecutable("inotifywait");
  if (inotifywait.isEmpty()) GTEST_SKIP() << "inotifywait is not installed (apt-get install inotify-tools)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path();
  QProcess watcher;
  watcher.start(inotifywait,
                {"-m", "-e", "create,modify,close_write,moved_to,delete", "--format", "%e %f", d});
  ASSERT_TRUE(watcher.waitForStarted());
  // Ready once it says so on standard error.
  watcher.setReadChannel(QProcess::StandardError);
  QByteArray said;
  while (!said.contains("established")) {
    ASSERT_TRUE(watcher.waitForReadyRead(10000)) << said.toStdString();
    said += watcher.readAllStandardError();
  }
  watcher.setReadChannel(QProcess::StandardOutput);

  QProcess watch;
  watch.start(QStringLiteral(UMBRIXWIN_RENDER),
              {"--watch", "10", "--crisp", "--no-time", "--size", "320x160", "-o", d + "/wall.png"});
  ASSERT_TRUE(watch.waitForStarted());
  for (int i = 0; i < 200 && !QFile::exists(d + "/wall.png"); ++i) QThread::msleep(50);
  ASSERT_TRUE(QFile::exists(d + "/wall.png"));
  EXPECT_FALSE(QImage(d + "/wall.png").isNull());
  QThread::msleep(300);
  ::kill(static_cast<pid_t>(watch.processId()), SIGTERM);
  ASSERT_TRUE(watch.waitForFinished(10000));
  EXPECT_EQ(watch.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
  EXPECT_EQ(entries(d), QStringList{"wall.png"}) << "no temporary file left";

  QThread::msleep(200);
  watcher.terminate();
  watcher.waitForFinished(5000);
  const QList<QByteArray> events = watcher.readAllStandardOutput().split('\n');
  int renames = 0;
  for (const QByteArray& e : events) {
    if (!e.endsWith(" wall.png")) continue;
    EXPECT_TRUE(e.startsWith("MOVED_TO ")) << "only renames into place, saw " << e.toStdString();
    renames += e.startsWith("MOVED_TO ") ? 1 : 0;
  }
  EXPECT_EQ(renames, 1);
}

// True once the process holds SIGTERM back on its main thread (the SigBlk mask of its status).
bool holdsSigterm(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigBlk:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// A SIGTERM while the program starts (before the first picture is drawn) ends a time-lapse
// or --watch as one later does, with status 1 or 0 rather than death by the signal, and then
// nothing is written.
TEST(CrispCli, SigtermBeforeTheFirstPictureGivesTheDocumentedStatusAndNoFile) {
  const struct {
    const char* name;
    QStringList args;
    int status;
  } cases[] = {
      {"time-lapse", {"--from", "@0", "--to", "@86400", "--step", "1h", "-o", "f-%02d.png"}, 1},
      {"watch", {"--watch", "10", "-o", "w.png"}, 0},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // Large crisp pictures with the band: the fonts and the scene take a while before the first.
    p.start(QStringLiteral(UMBRIXWIN_RENDER), QStringList{"--crisp", "--size", "4000x2000"} + c.args);
    ASSERT_TRUE(p.waitForStarted()) << c.name;
    for (int i = 0; i < 20000 && p.state() == QProcess::Running && !holdsSigterm(p.processId()); ++i)
      QThread::usleep(500);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.name << ": ended by the signal";
    EXPECT_EQ(p.exitCode(), c.status) << c.name << ": " << p.readAllStandardError().toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList()) << c.name << ": nothing was drawn when the signal came";
  }
}

}  // namespace
