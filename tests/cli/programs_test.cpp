// Both programs' command lines as a user meets them: --help and --version without a display,
// unknown options (Qt's own among them), an option given twice, a missing value, and --help
// or --version into an output that cannot be written.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kClock = QStringLiteral(UMBRIXWIN);
const QString kRender = QStringLiteral(UMBRIXWIN_RENDER);

struct Outcome {
  int status;  // -1: killed by a signal or still running after 20 s
  QByteArray out;
  QByteArray err;
};

// No display of any kind, so that a clock that tried to open one would fail or hang.
QProcessEnvironment noDisplay(const QString& configHome) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
  return env;
}

Outcome run(const QString& program, const QStringList& args, const QString& dir,
            const QString& stdoutFile = {}) {
  QProcess p;
  p.setProcessEnvironment(noDisplay(dir));
  p.setWorkingDirectory(dir);
  if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
  p.start(program, args);
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return {-1, {}, p.readAllStandardError()};
  }
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

struct Case {
  const char* name;
  QString program;
  QStringList args;
  int status;
  const char* outStart;  // standard output starts with this; "" wants it empty
  const char* err;       // standard error, whole
};

TEST(Programs, CommandLineTable) {
  const Case cases[] = {
      {"clock help", kClock, {"--help"}, 0, "Usage: umbrixwin [OPTION]", ""},
      {"clock short help", kClock, {"-h"}, 0, "Usage: umbrixwin", ""},
      {"clock version", kClock, {"--version"}, 0, "umbrixwin 1.0\n", ""},
      {"clock help wins", kClock, {"-reverse", "--help"}, 0, "Usage: umbrixwin", ""},
      {"clock unknown", kClock, {"--colour"}, 2, "", "umbrixwin: unknown option '--colour' (see --help)\n"},
      {"clock word", kClock, {"now"}, 2, "", "umbrixwin: unknown option 'now' (see --help)\n"},
      {"clock -reverse", kClock, {"-reverse"}, 2, "", "umbrixwin: unknown option '-reverse' (see --help)\n"},
      {"clock -platform",
       kClock,
       {"-platform", "offscreen"},
       2,
       "",
       "umbrixwin: unknown option '-platform' (see --help)\n"},
      {"clock -geometry",
       kClock,
       {"-geometry", "10x10"},
       2,
       "",
       "umbrixwin: unknown option '-geometry' (see --help)\n"},
      {"clock -style",
       kClock,
       {"-style", "fusion"},
       2,
       "",
       "umbrixwin: unknown option '-style' (see --help)\n"},
      {"clock --platform",
       kClock,
       {"--platform=offscreen"},
       2,
       "",
       "umbrixwin: unknown option '--platform=offscreen' (see --help)\n"},
      {"render help", kRender, {"--help"}, 0, "Usage: umbrixwin-render", ""},
      {"render version", kRender, {"--version"}, 0, "umbrixwin-render 1.0\n", ""},
      {"render unknown",
       kRender,
       {"--colour", "-o", "a.png"},
       2,
       "",
       "umbrixwin-render: unknown option '--colour' (see --help)\n"},
      {"render -reverse",
       kRender,
       {"-reverse", "-o", "a.png"},
       2,
       "",
       "umbrixwin-render: unknown option '-reverse' (see --help)\n"},
      {"render -platform",
       kRender,
       {"-platform", "offscreen", "-o", "a.png"},
       2,
       "",
       "umbrixwin-render: unknown option '-platform' (see --help)\n"},
      {"render -geometry",
       kRender,
       {"-o", "a.png", "-geometry", "10x10"},
       2,
       "",
       "umbrixwin-render: unknown option '-geometry' (see --help)\n"},
      {"render output twice",
       kRender,
       {"-o", "a.png", "-o", "b.png"},
       2,
       "",
       "umbrixwin-render: option -o/--output given more than once\n"},
      {"render time twice",
       kRender,
       {"--at", "now", "--at=@0", "-o", "a.png"},
       2,
       "",
       "umbrixwin-render: option --at given more than once\n"},
      {"render switch twice",
       kRender,
       {"--invert", "-o", "a.png", "--invert"},
       2,
       "",
       "umbrixwin-render: option --invert given more than once\n"},
      {"render argument with a line break and an escape sequence",
       kRender,
       {"-o", "a.png", "--at", "2026\n\x1b[2J"},
       2,
       "",
       "umbrixwin-render: invalid time '2026\\n\\x1b[2J': expected ISO 8601 (2026-06-21T12:00:00Z), now, or "
       "@SECONDS\n"},
      {"render missing value",
       kRender,
       {"-o", "a.png", "--at"},
       2,
       "",
       "umbrixwin-render: --at needs a TIME\n"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Outcome r = run(c.program, c.args, dir.path());
    EXPECT_EQ(r.status, c.status) << "case " << c.name << ": stderr " << r.err.toStdString();
    if (*c.outStart == '\0') {
      EXPECT_TRUE(r.out.isEmpty()) << "case " << c.name << ": got " << r.out.left(200).toStdString();
    } else {
      EXPECT_TRUE(r.out.startsWith(c.outStart))
          << "case " << c.name << ": want \"" << c.outStart << "\", got " << r.out.left(200).toStdString();
    }
    EXPECT_EQ(r.err.toStdString(), c.err) << "case " << c.name;
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::Files | QDir::Hidden))
        << "case " << c.name << ": wrote a file";
  }
}

// An output that cannot be written is an error, not a silent success: a full device, and a
// standard output the caller closed.
TEST(Programs, HelpAndVersionIntoAnOutputThatFails) {
  ASSERT_TRUE(QFile::exists("/dev/full"));
  struct Out {
    const char* name;
    QString program;
    const char* option;
    bool closed;  // false: into /dev/full
    const char* reason;
  } cases[] = {
      {"clock help into a full device", kClock, "--help", false, "No space left on device"},
      {"clock version, output closed", kClock, "--version", true, "Bad file descriptor"},
      {"render help into a full device", kRender, "--help", false, "No space left on device"},
      {"render version into a full device", kRender, "--version", false, "No space left on device"},
      {"render help, output closed", kRender, "--help", true, "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString program = QFileInfo(c.program).fileName();
    const Outcome r = c.closed
                          ? run("/bin/sh", {"-c", "exec \"$0\" \"$1\" >&-", c.program, c.option}, dir.path())
                          : run(c.program, {c.option}, dir.path(), "/dev/full");
    const std::string want = program.toStdString() + ": cannot write to standard output: " + c.reason + "\n";
    EXPECT_EQ(r.status, 1) << "case " << c.name;
    EXPECT_EQ(r.err.toStdString(), want) << "case " << c.name;
  }
}

// Good ISO 8601 that names no instant a picture can show: the line says why, not "expected
// ISO 8601".
TEST(Programs, ImpossibleInstantsSayWhy) {
  const struct {
    const char* tz;
    const char* at;
    const char* err;
  } cases[] = {
      {"UTC", "2016-12-31T23:59:60Z",
       "umbrixwin-render: invalid time '2016-12-31T23:59:60Z': leap seconds cannot be shown; use "
       "'2016-12-31T23:59:59Z', the second before\n"},
      {"Europe/Berlin", "2026-03-29T02:30:00",
       "umbrixwin-render: invalid time '2026-03-29T02:30:00': it does not exist in Europe/Berlin, whose "
       "clocks skip it when their offset from UTC changes\n"},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = noDisplay(dir.path());
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(c.tz));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(kRender, {"--at", c.at, "-o", "a.png"});
    ASSERT_TRUE(p.waitForFinished(20000)) << c.at;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.at;
    EXPECT_EQ(p.exitCode(), 2) << c.at;
    EXPECT_EQ(p.readAllStandardError().toStdString(), c.err);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::Files | QDir::Hidden)) << c.at << ": wrote a file";
  }
}

// Qt's options are gone from the command line, its environment is not: QT_QPA_PLATFORM still
// chooses the platform, so the clock runs without any display on the offscreen one.
TEST(Programs, ClockTakesItsPlatformFromTheEnvironment) {
  QTemporaryDir dir;
  QProcess p;
  QProcessEnvironment env = noDisplay(dir.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  p.setProcessEnvironment(env);
  p.start(kClock, {});
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_FALSE(p.waitForFinished(1500))
      << "the clock ended: status " << p.exitCode() << ", " << p.readAllStandardError().toStdString();
  p.kill();
  p.waitForFinished();
}

// What is said while the window system starts is held back until the clock has started, then
// written whole, in this order: what the libraries wrote to the standard error stream
// themselves, then Qt's messages. Here Wayland, the first platform asked for, fails without
// XDG_RUNTIME_DIR (libwayland says so itself, Qt warns), and the clock runs offscreen.
TEST(Programs, WhatIsSaidWhileTheClockStartsIsWrittenOnceItRuns) {
  QTemporaryDir dir;
  QProcessEnvironment env = noDisplay(dir.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland;offscreen"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(kClock, {});
  ASSERT_TRUE(p.waitForStarted());
  EXPECT_FALSE(p.waitForFinished(1500)) << "the clock ended: status " << p.exitCode();
  p.kill();
  p.waitForFinished();
  const std::string err = p.readAllStandardError().toStdString();
  EXPECT_EQ(err.rfind("error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n", 0), 0u) << err;
  EXPECT_NE(
      err.find("\nqt.qpa.plugin: Could not load the Qt platform plugin \"wayland\" in \"\" even though it "
               "was found.\n"),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("\nQStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '"), std::string::npos) << err;
}

// The start-up trace of bench/startup.sh: without UMBRIXWIN_TRACE_FIRST_PAINT the running
// clock writes nothing at all to standard error; with it, one line "first-paint <ns>", <ns> the
// wall clock in nanoseconds since 1970 at a moment between the start and the end of the run.
TEST(Programs, ClockTracesItsFirstPaintOnlyWhenAsked) {
  for (const bool traced : {false, true}) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("runtime"));
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = noDisplay(dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath("runtime"));
    env.remove(QStringLiteral("UMBRIXWIN_TRACE_FIRST_PAINT"));
    if (traced) env.insert(QStringLiteral("UMBRIXWIN_TRACE_FIRST_PAINT"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    p.start(kClock, {});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_FALSE(p.waitForFinished(1500)) << "the clock ended: status " << p.exitCode();
    p.kill();
    p.waitForFinished();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!traced) {
      EXPECT_EQ(err.toStdString(), "") << "untraced";
      continue;
    }
    const QStringList lines = err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << err.toStdString();
    ASSERT_TRUE(err.endsWith(u'\n')) << err.toStdString();
    ASSERT_TRUE(lines[0].startsWith(u"first-paint ")) << err.toStdString();
    bool ok = false;
    const qint64 ns = lines[0].mid(12).toLongLong(&ok);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_GE(ns, before * 1000000) << err.toStdString();
    EXPECT_LE(ns, after * 1000000) << err.toStdString();
  }
}

}  // namespace
