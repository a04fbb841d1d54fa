// umbrixwin-render's output when it is not a plain file: pipes and devices are written to and
// never replaced, write errors are reported, and a picture whose memory cannot be had is one
// line and status 2, never a crash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace {

struct Outcome {
  bool crashed;  // ended by a signal, or still running after a minute
  int status;
  QByteArray out;
  QByteArray err;
};

// The renderer's environment: the caller's, with no platform asked for, and the system's error
// texts in English, as the lines expected give them.
QProcessEnvironment rendererEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.insert("TZ", "UTC");
  env.insert("LC_ALL", "C");
  return env;
}

// Starts the renderer; asLimit > 0 caps its address space (RLIMIT_AS) at that many bytes.
void start(QProcess& p, const QStringList& args, rlim_t asLimit = 0) {
  p.setProcessEnvironment(rendererEnvironment());
  if (asLimit > 0) {
    p.setChildProcessModifier([asLimit] {
      const rlimit limit{asLimit, asLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    });
  }
  p.start(QStringLiteral(UMBRIXWIN_RENDER), args);
}

Outcome finish(QProcess& p) {
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return {true, -1, {}, p.readAllStandardError()};
  }
  return {p.exitStatus() != QProcess::NormalExit, p.exitCode(), p.readAllStandardOutput(),
          p.readAllStandardError()};
}

Outcome run(const QStringList& args, rlim_t asLimit = 0) {
  QProcess p;
  start(p, args, asLimit);
  return finish(p);
}

mode_t typeOf(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST(RenderOutput, APipeGetsThePngAndStaysAPipe) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  QProcess p;
  start(p, {"--at", "@1782043200", "-o", fifo});
  QFile reader(fifo);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));  // waits for the renderer to open its end
  const QByteArray bytes = reader.readAll();
  const Outcome r = finish(p);
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.status, 0) << r.err.toStdString();
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
  const QImage picture = QImage::fromData(bytes, "PNG");
  EXPECT_EQ(picture.width(), 640);
  EXPECT_GT(picture.height(), 320);
  EXPECT_EQ(typeOf(fifo), S_IFIFO);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"pipe"})
      << "no temporary file left beside it";
}

// A reader that goes away after the first bytes: a write error like any other, not a silent
// death by SIGPIPE. The picture is far larger than a pipe's buffer, so the writer meets it.
TEST(RenderOutput, APipeWhoseReaderLeavesIsAWriteError) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.path() + "/pipe";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << std::strerror(errno);
  QProcess p;
  start(p, {"--at", "@1782043200", "--size", "4000x4000", "-o", fifo});
  QFile reader(fifo);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
  EXPECT_EQ(reader.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
  reader.close();
  const Outcome r = finish(p);
  ASSERT_FALSE(r.crashed) << "ended by a signal";
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.toStdString(),
            "umbrixwin-render: cannot write '" + fifo.toStdString() + "': Broken pipe\n");
}

// -o - into a standard output that cannot take the picture: one line naming why, status 2.
// A closed one stays closed for the picture even though Qt opens files of its own meanwhile.
TEST(RenderOutput, AStandardOutputThatFailsIsReported) {
  const struct {
    const char* name;
    const char* output;  // -o's value
    bool closed;         // false: standard output is /dev/full
    const char* err;
  } cases[] = {
      {"full", "-", false, "umbrixwin-render: cannot write to standard output: No space left on device\n"},
      {"closed", "-", true, "umbrixwin-render: cannot write to standard output: Bad file descriptor\n"},
      {"full, by name", "/dev/stdout", false,
       "umbrixwin-render: cannot write '/dev/stdout': No space left on device\n"},
      {"closed, by name", "/dev/stdout", true,
       "umbrixwin-render: cannot write '/dev/stdout': Bad file descriptor\n"},
  };
  for (const auto& c : cases) {
    QProcess p;
    p.setProcessEnvironment(rendererEnvironment());
    const QStringList args{"--at", "@1782043200", "-o", c.output};
    if (c.closed) {
      p.start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" >&-", UMBRIXWIN_RENDER} + args);
    } else {
      p.setStandardOutputFile("/dev/full");
      p.start(UMBRIXWIN_RENDER, args);
    }
    const Outcome r = finish(p);
    ASSERT_FALSE(r.crashed) << "case " << c.name;
    EXPECT_EQ(r.status, 2) << "case " << c.name;
    EXPECT_EQ(r.err.toStdString(), c.err) << "case " << c.name;
  }
}

// A name of a descriptor the shell opened goes to that very descriptor, as the shell set it up:
// appended to after what a file held (>>), and nothing on standard output.
TEST(RenderOutput, ADescriptorByNameIsWrittenAsTheShellOpenedIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QStringList at{"--at", "@1782043200"};
  const Outcome plain = run(at + QStringList{"-o", "-"});
  ASSERT_EQ(plain.status, 0) << plain.err.toStdString();
  ASSERT_TRUE(plain.out.startsWith("\x89PNG"));
  // Whole to its last byte: the end chunk's fixed CRC.
  ASSERT_TRUE(plain.out.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));
  const struct {
    const char* output;    // -o's value
    const char* redirect;  // the shell's, onto "$F"
  } cases[] = {
      {"/dev/stderr", "2>>\"$F\""},
      {"/dev/fd/3", "3>>\"$F\""},
      {"/proc/self/fd/3", "3>>\"$F\""},
      {"/dev/fd/4", "4>>\"$F\" 3>/dev/null"},
  };
  for (const auto& c : cases) {
    const QString file = dir.path() + "/out";
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::WriteOnly | QIODevice::Truncate));
    before.write("kept\n");
    before.close();
    QProcess p;
    QProcessEnvironment env = rendererEnvironment();
    env.insert("F", file);
    p.setProcessEnvironment(env);
    p.start("/bin/sh", QStringList{"-c", QString("exec \"$0\" \"$@\" ") + c.redirect, UMBRIXWIN_RENDER} + at +
                           QStringList{"-o", c.output});
    const Outcome r = finish(p);
    ASSERT_FALSE(r.crashed) << c.output;
    EXPECT_EQ(r.status, 0) << c.output << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.output;
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_TRUE(after.readAll() == "kept\n" + plain.out) << c.output;
  }
}

// Private copies of /dev/null and /dev/full, made with mknod in a temporary folder, and a link
// to each: the picture goes into the device, a full one is an error, and every node and link
// stays what it was.
TEST(RenderOutput, DevicesAreWrittenToAndNeverReplaced) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString null = dir.path() + "/null", full = dir.path() + "/full";
  for (const auto& [path, minor] : {std::pair{null, 3}, std::pair{full, 7}}) {
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, minor)) != 0)
      GTEST_SKIP() << "mknod is not allowed here (" << std::strerror(errno) << "); devices untested";
  }
  if (const int fd = ::open(QFile::encodeName(full).constData(), O_WRONLY); fd >= 0) {
    ::close(fd);
  } else {
    GTEST_SKIP() << "device nodes cannot be opened in " << dir.path().toStdString() << " ("
                 << std::strerror(errno) << "; mounted nodev?)";
  }
  ASSERT_TRUE(QFile::link(null, dir.path() + "/link-to-null"));
  ASSERT_TRUE(QFile::link(full, dir.path() + "/link-to-full"));

  struct Case {
    const char* name;
    const char* target;
    const char* options;  // "" or a second argument list
    int status;
    mode_t type;
  } cases[] = {
      {"null", "null", "", 0, S_IFCHR},
      {"null, map only", "null", "--no-time", 0, S_IFCHR},
      {"link to null", "link-to-null", "", 0, S_IFLNK},
      {"full", "full", "", 2, S_IFCHR},
      {"link to full", "link-to-full", "", 2, S_IFLNK},
  };
  for (const auto& c : cases) {
    const QString target = dir.path() + "/" + c.target;
    QStringList args{"--at", "@1782043200", "-o", target};
    if (*c.options != '\0') args << c.options;
    const Outcome r = run(args);
    ASSERT_FALSE(r.crashed) << "case " << c.name;
    EXPECT_EQ(r.status, c.status) << "case " << c.name << ": " << r.err.toStdString();
    if (c.status == 0) {
      EXPECT_TRUE(r.err.isEmpty()) << "case " << c.name << ": " << r.err.toStdString();
    } else {
      EXPECT_EQ(r.err.toStdString(),
                "umbrixwin-render: cannot write '" + target.toStdString() + "': No space left on device\n")
          << "case " << c.name;
    }
    EXPECT_EQ(typeOf(target), c.type) << "case " << c.name;
    EXPECT_EQ(typeOf(c.type == S_IFLNK ? QFile::symLinkTarget(target) : target), S_IFCHR)
        << "case " << c.name;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 4)
      << "no temporary file left";
}

// What is neither a file, a pipe nor a character device is refused and left as it was.
TEST(RenderOutput, RefusesAFolderAndASocket) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.path() + "/folder.png", socket = dir.path() + "/socket.png";
  ASSERT_TRUE(QDir().mkdir(folder));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(socket);
  ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);

  for (const auto& [path, type, reason] :
       {std::tuple{folder, S_IFDIR, "Is a directory"},
        std::tuple{socket, S_IFSOCK, "not a regular file, pipe or character device"}}) {
    const Outcome r = run({"--at", "@1782043200", "-o", path});
    ASSERT_FALSE(r.crashed);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.toStdString(),
              "umbrixwin-render: cannot write '" + path.toStdString() + "': " + reason + "\n");
    EXPECT_EQ(typeOf(path), type);
  }
  ::close(fd);
  EXPECT_TRUE(QDir(folder).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2);
}

// A link loop (a dotfiles link gone wrong) is refused, and both links stay links.
TEST(RenderOutput, ALinkLoopIsRefusedAndStaysALink) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString a = dir.path() + "/a.png", b = dir.path() + "/b.png";
  ASSERT_TRUE(QFile::link("b.png", a) && QFile::link("a.png", b));
  const Outcome r = run({"--at", "@1782043200", "-o", a});
  ASSERT_FALSE(r.crashed);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.toStdString(), "umbrixwin-render: cannot look at '" + a.toStdString() +
                                     "': Too many levels of symbolic links\n");
  EXPECT_EQ(typeOf(a), S_IFLNK);
  EXPECT_EQ(typeOf(b), S_IFLNK);
  EXPECT_EQ(QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
                .size(),
            2);
}

// A picture the user may not write (made read-only, or another user's in the user's folder) is
// not replaced, though the folder would allow the rename: a single picture, a frame and --watch
// each end with status 2 and the reason, and leave the file byte for byte. Run as root, the
// renderer runs as user 65534 in a folder of that user's.
TEST(RenderOutput, APictureTheUserMayNotWriteIsNotReplaced) {
  const bool root = ::geteuid() == 0;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
  }
  const QString path = dir.path() + "/map0.png";
  const std::string name = path.toStdString();
  const auto asUser = [root](QProcess& p) {
    if (root) {
      p.setChildProcessModifier([] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
      });
    }
  };
  if (root) {
    // User 65534 must reach the renderer and the folder (a checkout or TMPDIR under /root is out
    // of its reach).
    QProcess p;
    asUser(p);
    start(p, {"--at", "@1782043200", "-o", dir.path() + "/reach.png"});
    const Outcome r = finish(p);
    if (r.crashed || r.status != 0)
      GTEST_SKIP() << "the renderer cannot write here as user 65534: " << r.err.toStdString();
    QFile::remove(dir.path() + "/reach.png");
  }
  const struct {
    const char* name;
    bool othersFile;  // owned by root, mode 0644; else the user's own, mode 0444
    QStringList args;
    const char* reason;
  } cases[] = {
      {"single, read-only", false, {"--at", "@1782043200", "-o", path}, "Permission denied"},
      {"frame, read-only",
       false,
       {"--from", "@1782043200", "--to", "@1782043200", "--step", "1h", "-o", dir.path() + "/map%d.png"},
       "Permission denied"},
      {"watch, read-only", false, {"--watch", "60", "-o", path}, "permission denied"},
      {"single, root's", true, {"--at", "@1782043200", "-o", path}, "Permission denied"},
  };
  for (const auto& c : cases) {
    if (c.othersFile && !root) continue;  // no other owner can be given without root
    const QByteArray old = "old";
    QFile seed(path);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly) && seed.write(old) == old.size());
    seed.close();
    if (root) {
      const uid_t owner = c.othersFile ? 0 : 65534;
      ASSERT_EQ(::chown(name.c_str(), owner, owner), 0);
    }
    ASSERT_EQ(::chmod(name.c_str(), c.othersFile ? 0644 : 0444), 0);
    QProcess p;
    asUser(p);
    start(p, c.args);
    const Outcome r = finish(p);
    ASSERT_FALSE(r.crashed) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err.toStdString(), "umbrixwin-render: cannot write '" + name + "': " + c.reason + "\n")
        << c.name;
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old) << c.name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"map0.png"})
        << c.name << ": no temporary file left";
    QFile::remove(path);
  }
}

// A SIGTERM that comes while the picture is being written (strace sends it as the renderer
// enters fdatasync on the hidden temporary file) leaves no temporary file: the picture is put in
// place whole, and then the signal ends the process.
TEST(RenderOutput, AStopSignalDuringTheWriteLeavesNoTemporaryFile) {
  const QString strace = "/usr/bin/strace";
  if (::access(QFile::encodeName(strace).constData(), X_OK) != 0)
    GTEST_SKIP() << "strace is not installed (scripts/deps.sh test brings it)";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.path() + "/map.png";
  QProcess p;
  p.setProgram(strace);
  p.setArguments({"-f", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                  "inject=fdatasync:signal=SIGTERM", UMBRIXWIN_RENDER, "--at", "@1782043200", "-o", path});
  p.start();
  const Outcome r = finish(p);
  if (r.err.contains("ptrace")) GTEST_SKIP() << "strace cannot trace here: " << r.err.toStdString();
  EXPECT_TRUE(r.crashed) << "ended by the signal, as strace passes it on";
  EXPECT_EQ(r.status, SIGTERM) << r.err.toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"map.png"})
      << "no temporary file left";
  EXPECT_FALSE(QImage(path, "PNG").isNull()) << "the whole picture";
}

// A write to a regular file that fails midway (here at a file size limit, as at a full disk): the
// old file stays byte for byte, no temporary file is left, and the failure is status 2 with the
// system's reason, for the PNG and the PBM alike.
TEST(RenderOutput, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* name : {"map.png", "map.pbm"}) {
    const QString path = dir.path() + "/" + name;
    const QByteArray old(3000, 'o');
    QFile seed(path);
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly) && seed.write(old) == old.size());
    seed.close();
    QProcess p;
    p.setChildProcessModifier([] {
      ::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG instead of the signal
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    start(p, {"--at", "@1782043200", "-o", path});
    const Outcome r = finish(p);
    ASSERT_FALSE(r.crashed) << name;
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.err.toStdString(),
              "umbrixwin-render: cannot write '" + path.toStdString() + "': File too large\n");
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old) << name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{name})
        << "no temporary file left";
    QFile::remove(path);
  }
}

// Under a cap on its address space the renderer either draws the picture or says in one line
// that the memory could not be had: never a signal, never a second line. Where the cap falls
// (Qt starting, fonts, the picture, the encoder) depends on the machine, so the test finds the
// smallest cap at which a small picture is drawn and walks the caps just below it in small
// steps, then tries the largest picture under caps too small for it.
TEST(RenderOutput, UnderAnAddressSpaceCapDrawsOrSaysSoInOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any cap allows";
#else
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.path() + "/map.png";
  constexpr rlim_t kMiB = 1024 * 1024;

  int pictures = 0, refusals = 0;
  // Checks one run; gives whether the picture was drawn.
  auto check = [&](const QStringList& args, rlim_t cap, const char* wantLine) {
    const Outcome r = run(args, cap);
    const std::string where = "cap " + std::to_string(cap / 1024) + " KiB, " + args.join(' ').toStdString();
    EXPECT_FALSE(r.crashed) << where << ": ended by a signal; stderr: " << r.err.toStdString();
    if (!r.err.startsWith("umbrixwin-render: ") && r.status != 0) {
      // The system's libraries failed before the program ran: the dynamic loader (127), or
      // a library's constructor (libgomp: 1). Nothing of ours ran.
      EXPECT_TRUE(r.status == 127 || r.status == 1)
          << where << ": status " << r.status << ", " << r.err.toStdString();
      return false;
    }
    if (r.status == 0) {
      EXPECT_TRUE(r.err.isEmpty()) << where << ": " << r.err.toStdString();
      ++pictures;
      return true;
    }
    EXPECT_EQ(r.status, 2) << where << ": " << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << where << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("not enough memory")) << where << ": " << r.err.toStdString();
    if (wantLine != nullptr) {
      EXPECT_EQ(r.err.toStdString(), wantLine) << where;
    }
    ++refusals;
    return false;
  };

  const QStringList small{"--at", "@1782043200", "-o", file};
  rlim_t enough = 0;
  for (rlim_t cap = 32 * kMiB; cap <= 1024 * kMiB && enough == 0; cap += 8 * kMiB)
    if (check(small, cap, nullptr)) enough = cap;
  ASSERT_GT(enough, 0u) << "no cap up to 1 GiB let a 640-wide picture be drawn";
  for (rlim_t cap = enough - 8 * kMiB; cap < enough; cap += kMiB / 4) check(small, cap, nullptr);

  // With and without the band: the map alone is drawn without starting Qt's platform.
  for (const char* band : {"--invert", "--no-time"}) {
    const QStringList big{"--at", "@1782043200", band, "--size", "16384x16384", "-o", file};
    for (rlim_t cap : {enough + 16 * kMiB, enough + 256 * kMiB, enough + 768 * kMiB})
      check(big, cap, "umbrixwin-render: not enough memory for a 16384x16384 picture\n");
  }
  EXPECT_GT(refusals, 0);
  EXPECT_GT(pictures, 0);
  const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  EXPECT_TRUE(left.isEmpty() || left == QStringList{"map.png"})
      << "left behind: " << left.join(' ').toStdString();
#endif
}

}  // namespace
