// umbrixwin-render: writes the clock's map and time band for one instant to an image file,
// without a window or a display server.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "clockface/clockface.h"
#include "render/frames.h"
#include "render/options.h"
#include "render/output.h"
#include "render/requested.h"
#include "render/snapshot.h"

namespace {

// The line said when memory runs out, also where no caller can check it (inside Qt); it names
// the picture once its size is known. A fixed buffer: saying it must not need memory.
char memoryLine[64] = "not enough memory to start";

// Standard error's own descriptor while it points at /dev/null, else -1.
int savedStderr = -1;

void restoreStderr() {
  if (savedStderr < 0) return;
  std::fflush(stderr);
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  savedStderr = -1;
}

// Points standard error at /dev/null for its lifetime, for the libraries below Qt that print
// there themselves; our own lines call restoreStderr first.
class SilentStderr {
 public:
  SilentStderr() {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStderr >= 0) ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~SilentStderr() { restoreStderr(); }
  SilentStderr(const SilentStderr&) = delete;
  SilentStderr& operator=(const SilentStderr&) = delete;
};

// Whether the address space left under a cap (RLIMIT_AS) holds kQtHeadroom more bytes. Qt's
// font database does not check its allocations: started with less than it needs, it crashes
// instead of failing, so the renderer asks first and says it lacks memory while it still can.
constexpr std::size_t kQtHeadroom = std::size_t{32} << 20;
bool roomForQt() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  void* probe = ::mmap(nullptr, kQtHeadroom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  ::munmap(probe, kQtHeadroom);
  return true;
}

// True when the offscreen platform is ours, not the user's: its failing to load then means
// that memory ran out.
bool ownPlatform = false;

// The last message Qt gave about its platform plugin ("Could not find the Qt platform plugin
// "bogus"", a warning; "Could not load the Qt platform plugin "xcb" ... even though it was
// found", an info), and the warning or critical message before it, the plugin's own reason ("could not
// connect to display :99"): a fatal message that follows says only that none could be started
// and that reinstalling may help, which it does not.
QString platformWarning;
QString platformReason;
QString lastWarning;  // the last warning or critical message, when it names no platform plugin

// Qt's own chatter (missing runtime directory, font warnings, a QImage out of memory) would
// break the one-line error promise. A fatal message (no platform plugin could be started, as
// when QT_QPA_PLATFORM names none or memory runs out while one loads) ends the program with
// one line and status 2 instead of an abort.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if ((type == QtWarningMsg || type == QtInfoMsg) && message.contains(QLatin1String("platform plugin"))) {
    platformWarning = message;
    platformReason = lastWarning;
  } else if (type == QtWarningMsg || type == QtCriticalMsg) {
    lastWarning = message;
  }
  if (type != QtFatalMsg) return;
  restoreStderr();
  QString line = message.section(u'\n', 0, 0);
  if (ownPlatform) {
    line = QString::fromLatin1(memoryLine);
  } else if (!platformWarning.isEmpty()) {
    QString warning = platformWarning.section(u'\n', 0, 0);
    if (!platformReason.isEmpty()) {
      if (warning.endsWith(u'.')) warning.chop(1);
      warning += QLatin1String(": ") + platformReason.section(u'\n', 0, 0).trimmed();
    }
    line = warning + QLatin1String(" (QT_QPA_PLATFORM=") + qEnvironmentVariable("QT_QPA_PLATFORM") + u')';
  }
  cli::fail(render::kProgram, line.toStdString());
  std::_Exit(cli::kBadInput);
}

// An exception that meets code built without exceptions (Qt's) ends in std::terminate; a
// bad_alloc there is the same lack of memory as anywhere else.
[[noreturn]] void onTerminate() {
  restoreStderr();
  try {
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    std::_Exit(cli::fail(render::kProgram, memoryLine));
  } catch (...) {
  }
  std::abort();
}

// Installs onTerminate before any library's initialisers run: Qt Gui's own already need
// memory, and a bad_alloc there would otherwise abort before main.
void installTerminate(int, char**, char**) {
  std::set_terminate(onTerminate);
}
[[gnu::section(".preinit_array"), gnu::used]] void (*const preinitTerminate)(int, char**,
                                                                             char**) = installTerminate;

// The picture drawn and encoded; empty when the memory for it could not be had.
QByteArray drawAndEncode(render::Options& options, int bandHeight) {
  render::resolveSize(options, bandHeight);
  std::snprintf(memoryLine, sizeof memoryLine, "not enough memory for a %dx%d picture", options.width,
                options.height);
  try {
    if (options.format == render::Format::Pbm)
      return render::encodePbm(render::renderMap(options.when, options.invert));
    if (options.format == render::Format::Pgm)
      return render::renderClasses(options.when, options.width, options.height);
    if (options.crisp) return render::encodePng(render::renderRequested(options, options.when, bandHeight));
    return render::encodePng(
        render::renderPicture(options.when, options.width, options.height, options.showTime, options.invert,
                              bandHeight, {options.twilight, options.sun, options.moon}, options.places));
  } catch (const std::bad_alloc&) {
    return {};  // a buffer that could not grow: the same lack of memory as a null image
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli::holdStandardDescriptors();
  qInstallMessageHandler(quietQt);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const render::Parsed parsed = render::parseArguments(args, static_cast<std::int64_t>(std::time(nullptr)));
  switch (parsed.kind) {
    case render::Parsed::Help:
      return cli::print(render::kProgram, render::helpText());
    case render::Parsed::Version:
      return cli::print(render::kProgram, render::versionText());
    case render::Parsed::Error:
      return cli::fail(render::kProgram, parsed.error);
    case render::Parsed::Run:
      break;
  }

  render::Options options = parsed.options;
  std::unique_ptr<QGuiApplication> app;
  QByteArray bytes;
  int bandHeight = 0;
  const bool many = options.sequence || options.watchSeconds != 0;
  // From here on, not from the first frame: a SIGINT, SIGTERM or SIGHUP while Qt and the scene start
  // gives the documented status too.
  if (many) render::holdStopSignals();
  {
    // Fontconfig and libpng print their own complaints to standard error (a configuration
    // file that cannot be read when memory is short, "libpng error: insufficient memory");
    // they would break the one-line promise. Our own lines restore it first.
    const SilentStderr quiet;
    // Only the band needs an application object: its text needs fonts, and its height is the
    // menu-bar height of the system metrics (surface/metrics.h), measured from the application's
    // font. Map-only pictures are plain image work.
    const bool band = options.format == render::Format::Png && options.showTime;
    // The places' labels need fonts too.
    if (band || render::hasPlaces(options.places)) {
      // Fonts work without a display on the offscreen platform; a platform the user chose wins.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        ownPlatform = true;
      }
      if (!roomForQt()) {
        restoreStderr();
        return cli::fail(render::kProgram, memoryLine);
      }
      static int qtArgc = 1;  // Qt takes none of its own options (-platform, -reverse) from ours
      app = std::make_unique<QGuiApplication>(qtArgc, argv);
      // The window's band, in the desktop's fonts.
      if (band) bandHeight = clockface::unscaledBandHeight();
    }
    // PNG and PBM are built into Qt Gui; without plugin paths Qt does not load every other
    // image-format plugin (and its libraries) before it picks the built-in writer.
    QCoreApplication::setLibraryPaths({});
    if (!many) bytes = drawAndEncode(options, bandHeight);
  }
  if (many) {
    // Outside SilentStderr: the progress line and the errors go to standard error as they come.
    render::resolveSize(options, bandHeight);
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    const int status = options.sequence ? render::runSequence(options, bandHeight, &error)
                                        : render::runWallpaper(options, bandHeight, &error);
    if (status == cli::kBadInput) cli::fail(render::kProgram, error);
    std::_Exit(status);
  }
  // A pipe whose reader has gone is a write error like any other (EPIPE, one line, status 2),
  // not a silent end by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  const int status = bytes.isEmpty() ? cli::fail(render::kProgram, memoryLine)
                     : !render::writeOutput(options.output, bytes, &error)
                         ? cli::fail(render::kProgram, error)
                         : 0;
  // The output is complete and closed, or the error said. Tearing down the application and its
  // font database would take about as long as the drawing did, so the process ends here.
  std::_Exit(status);
}
