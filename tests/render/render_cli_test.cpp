// The umbrixwin-render program as a user runs it: files written whole or not at all, one-line
// errors with status 2, standard output, help.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Outcome {
  int status;
  QByteArray out;
  QByteArray err;
};

Outcome run(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(UMBRIXWIN_RENDER), args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
          p.readAllStandardError()};
}

TEST(RenderCli, BadInputIsOneLineStatusTwoAndLeavesNoFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString d = dir.path();
  // A regular file where a directory should be: unwritable even for root.
  QFile blocker(d + "/notadir");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // An earlier picture that a failed run must leave as it was.
  QFile old(d + "/old.png");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // A file of the user's that is no picture: its name says no output type, so it is refused,
  // not taken for PNG because it exists.
  QFile notes(d + "/notes.txt");
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("notes");
  notes.close();

  struct Case {
    const char* name;
    QStringList args;
  } cases[] = {
      {"unparsable time", {"--at", "yesterday", "-o", d + "/a.png"}},
      {"zero size", {"--size", "0x320", "-o", d + "/a.png"}},
      {"negative size", {"--size", "640x-1", "-o", d + "/a.png"}},
      {"size over 16384", {"--size", "16385x2", "-o", d + "/a.png"}},
      {"unknown extension", {"-o", d + "/a.gif"}},
      {"unknown extension of an existing file", {"-o", d + "/notes.txt"}},
      {"unwritable path", {"-o", d + "/notadir/a.png"}},
      {"unwritable class raster", {"--size", "64x32", "-o", d + "/notadir/a.pgm"}},
      {"the sky on the bare map raster", {"--sun", "-o", d + "/a.pbm"}},
      {"failure keeps an older file", {"--size", "0x0", "-o", d + "/old.png"}},
  };
  const QStringList before = QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const auto& c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << "case " << c.name;
    EXPECT_TRUE(r.err.startsWith("umbrixwin-render: "))
        << "case " << c.name << ": got " << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << "case " << c.name << ": want one line, got " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << "case " << c.name;
    EXPECT_EQ(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before)
        << "case " << c.name << ": a file was left behind";
  }
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
  EXPECT_EQ(notes.readAll(), "notes");
}

// A platform the user chose that cannot start: the line says which and why, not Qt's closing
// advice to reinstall the application.
TEST(RenderCli, APlatformThatCannotStartIsNamedWithItsReason) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":29871");  // no X server has that number
  QTemporaryDir dir;
  const Outcome r = run({"-o", dir.path() + "/a.png"}, env);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err,
      "umbrixwin-render: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found: "
      "could not connect to display :29871 (QT_QPA_PLATFORM=xcb)\n");
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(RenderCli, WritesPngToFileAndStandardOutputAlikeWithoutADisplay) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  bare.remove("QT_QPA_PLATFORM");
  bare.remove("DISPLAY");
  bare.remove("WAYLAND_DISPLAY");
  bare.insert("TZ", "UTC");

  const QString file = dir.path() + "/map.png";
  const Outcome toFile = run({"--at", "2026-06-21T12:00:00Z", "-o", file}, bare);
  ASSERT_EQ(toFile.status, 0) << toFile.err.toStdString();
  EXPECT_TRUE(toFile.err.isEmpty()) << toFile.err.toStdString();
  const QImage fromFile(file, "PNG");
  ASSERT_FALSE(fromFile.isNull());
  EXPECT_EQ(fromFile.width(), 640);
  EXPECT_GT(fromFile.height(), 320) << "the band is below the map by default";

  const Outcome toStdout = run({"--at", "@1782043200", "-o", "-"}, bare);
  ASSERT_EQ(toStdout.status, 0) << toStdout.err.toStdString();
  const QImage fromStdout = QImage::fromData(toStdout.out, "PNG");
  EXPECT_TRUE(fromStdout == fromFile);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.png"}) << "no temporary left";

  const Outcome sized = run({"--at", "@1782043200", "--size", "320x100", "--no-time", "-o", file}, bare);
  ASSERT_EQ(sized.status, 0) << sized.err.toStdString();
  EXPECT_EQ(QImage(file).size(), QSize(320, 100));

  // Fontconfig's own complaints about a configuration file it cannot parse stay off standard
  // error: the picture is drawn, and a success says nothing.
  QFile conf(dir.path() + "/fonts.conf");
  ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
  conf.write("<fontconfig><bogus>\n");
  conf.close();
  bare.insert("FONTCONFIG_FILE", conf.fileName());
  const Outcome badFonts = run({"--at", "@1782043200", "-o", file}, bare);
  EXPECT_EQ(badFonts.status, 0);
  EXPECT_TRUE(badFonts.err.isEmpty()) << badFonts.err.toStdString();
  EXPECT_EQ(QImage(file).size(), fromFile.size());
}

// The map of the default picture is the one README shows (docs/snapshot.png, made by the
// command README gives): the classic look, which no extra may change. The band below it is
// left out, as its text follows the fonts installed.
TEST(RenderCli, DefaultMapIsTheReadmesSnapshot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "Europe/Berlin");
  const QString file = dir.path() + "/snapshot.png";
  const Outcome r = run({"--at", "2026-06-21T12:00:00Z", "-o", file}, env);
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  const QImage made = QImage(file, "PNG").convertToFormat(QImage::Format_RGB32);
  const QImage shown =
      QImage(QStringLiteral(UMBRIX_README_SNAPSHOT), "PNG").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(shown.isNull());
  ASSERT_EQ(made.width(), shown.width());
  ASSERT_GE(made.height(), 320);
  ASSERT_GE(shown.height(), 320);
  EXPECT_TRUE(made.copy(0, 0, 640, 320) == shown.copy(0, 0, 640, 320));
}

TEST(RenderCli, WritesThePbmMapRaster) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/map.pbm";
  const Outcome r = run({"--at", "@1782043200", "--invert", "-o", file});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("P4\n640 320\n"));
  EXPECT_EQ(bytes.size(), 11 + 80 * 320);
}

// 72 x 36 pixels at the June solstice noon UTC: 5 degrees each, the Sun overhead at 0 E, 23.4 N.
TEST(RenderCli, WritesThePgmClassRaster) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/classes.pgm";
  const Outcome r = run({"--at", "@1782043200", "--size", "72x36", "-o", file});
  ASSERT_EQ(r.status, 0) << r.err.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const QByteArray header = "P5\n72 36\n255\n";
  ASSERT_TRUE(bytes.startsWith(header));
  ASSERT_EQ(bytes.size(), header.size() + 72 * 36);
  const auto at = [&](int x, int y) { return static_cast<unsigned char>(bytes[header.size() + y * 72 + x]); };
  int count[256] = {};
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 72; ++x) ++count[at(x, y)];
  for (const int v : {0, 57, 113, 170, 255}) EXPECT_GT(count[v], 0) << "class " << v << " shows";
  EXPECT_EQ(count[0] + count[57] + count[113] + count[170] + count[255], 72 * 36) << "only the five classes";
  EXPECT_EQ(at(36, 13), 255) << "under the Sun: day";
  EXPECT_EQ(at(0, 22), 0) << "its antipode: night";
  EXPECT_EQ(at(71, 22), 0) << "its antipode: night";
}

TEST(RenderCli, HelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: umbrixwin-render"));
  for (const char* option : {"--at", "--size", "--no-time", "--invert", "-o", "--version", "Example"})
    EXPECT_TRUE(help.out.contains(option)) << option;
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "umbrixwin-render 1.0\n");
}

}  // namespace
