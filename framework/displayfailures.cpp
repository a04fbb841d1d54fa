// A window system that cannot be started, or a display connection lost while running, turned
// into one line on the standard error stream and exit status 1 (see ReportDisplayFailures).
//
// Qt reports a failed start as warnings naming each platform plugin it tried, then a fatal
// message that would abort the process:
//   qt.qpa.plugin: Could not find the Qt platform plugin "bogus" in ""
//   qt.qpa.xcb: could not connect to display :987
//   qt.qpa.plugin: Could not load the Qt platform plugin "xcb" in "" even though it was found.
//   This application failed to start because no Qt platform plugin could be initialized. ...
// and the libraries below it write to the standard error stream themselves (Xlib the X
// server's reason for refusing a connection, libwayland a missing XDG_RUNTIME_DIR). While the
// QApplication is made, the Qt messages are kept here and file descriptor 2 is pointed at an
// anonymous file, so that a failure shows only our line and a success shows all of it after.
// A lost connection is a warning ("The X11 connection broke ...") followed by exit(1) from the
// xcb plugin, or a fatal message ("The Wayland connection broke ...") from the Wayland one.
// A thread that Qt cannot start (a process or memory limit reached) is a warning, after which
// Qt waits for the thread for ever: it ends the program too.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "framework/window_p.h"

namespace platform {

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

struct Reporter {
  std::string program;  // empty: failures are Qt's to report
  QtMessageHandler previous = nullptr;
  bool starting = false;  // the QApplication is being made
  int held = -1;          // the anonymous file behind descriptor 2 while starting
  int stderrCopy = -1;    // the real standard error stream while starting
  std::vector<HeldMessage> messages;
  std::vector<QString> missing;            // platform plugins Qt did not find
  std::vector<QString> failed;             // platform plugins found that could not start
  off_t heldMark = 0;                      // the held file's length at the last Qt message
  std::string xRefusal;                    // what the X server gave as its reason for refusing us
  bool painted = false;                    // a window has painted: its painter started
  std::vector<HeldMessage> paintMessages;  // Qt's painter warnings until then
};

Reporter reporter;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// The text written to the held file from offset on, first line only.
std::string heldLine(off_t from) {
  std::string text;
  char buf[512];
  for (ssize_t n; (n = ::pread(reporter.held, buf, sizeof buf, from)) > 0; from += n)
    text.append(buf, std::size_t(n));
  text.erase(0, text.find_first_not_of("\n \t"));
  text.erase(std::min(text.find('\n'), text.size()));
  return text;
}

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= std::size_t(n);
  }
}

// The quoted plugin name in one of Qt's "... platform plugin "NAME" ..." warnings.
QString quotedName(const QString& text) {
  const auto open = text.indexOf(u'"');
  const auto close = open < 0 ? -1 : text.indexOf(u'"', open + 1);
  return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

bool any(const std::vector<QString>& names, bool (*pick)(const QString&)) {
  for (const QString& n : names)
    if (pick(n)) return true;
  return false;
}
bool isWayland(const QString& n) {
  return n.startsWith(u"wayland");
}
bool isXcb(const QString& n) {
  return n == u"xcb";
}
bool isOther(const QString& n) {
  return !isWayland(n) && !isXcb(n);
}

// What failed to start and what to do about it, from what Qt and the libraries reported.
std::string startFailure(const QString& fatal) {
  const std::string firstLine = fatal.section(u'\n', 0, 0).toStdString();
  if (!fatal.startsWith(u"This application failed to start because no Qt platform plugin"))
    return "the window system could not start (" + firstLine + ")";
  if (any(reporter.missing, isWayland)) return "the Wayland platform plugin is missing; install qt6-wayland";
  if (any(reporter.missing, isXcb)) return "the X11 platform plugin is missing; install libqt6gui6";
  for (const QString& n : reporter.missing)
    if (isOther(n))
      return "no Qt platform plugin \"" + n.toStdString() + "\"; set QT_QPA_PLATFORM to xcb or wayland";
  const std::string display = env("DISPLAY");
  const std::string wayland = env("WAYLAND_DISPLAY").empty() ? "wayland-0" : env("WAYLAND_DISPLAY");
  const bool haveX = !display.empty();
  const bool haveWayland = !env("WAYLAND_DISPLAY").empty() || !env("WAYLAND_SOCKET").empty();
  // Qt tries X after Wayland (and the other way round) on its own: a server nobody named is
  // not worth a mention unless it was the only one tried.
  const bool xFailed = any(reporter.failed, isXcb);
  const bool waylandFailed = any(reporter.failed, isWayland);
  const bool x = xFailed && (haveX || !waylandFailed);
  const bool w = waylandFailed && (haveWayland || !xFailed);
  if (x && !reporter.xRefusal.empty())
    return "the X server at " + display + " refused the connection (" + reporter.xRefusal +
           "); check DISPLAY and XAUTHORITY (the usual case under sudo)";
  // Neither display named: whichever of the two Qt tried (Wayland first in a Wayland session, or
  // for an empty WAYLAND_DISPLAY, then X11) had nothing to connect to.
  if ((xFailed || waylandFailed) && !haveX && !haveWayland)
    return "no display; set DISPLAY or WAYLAND_DISPLAY";
  if (x && w)
    return "no X display at " + display + " and no Wayland compositor at " + wayland +
           "; check DISPLAY and WAYLAND_DISPLAY";
  if (x && !haveX) return "no X display named (QT_QPA_PLATFORM asks for X11); set DISPLAY";
  if (x) return "no X display at " + display + "; check DISPLAY";
  if (w) return "no Wayland compositor at " + wayland + "; check WAYLAND_DISPLAY and XDG_RUNTIME_DIR";
  if (!reporter.failed.empty())
    return "the Qt platform plugin \"" + reporter.failed.front().toStdString() +
           "\" could not start; set QT_QPA_PLATFORM to xcb or wayland";
  return "the window system could not start (" + firstLine + ")";
}

[[noreturn]] void fail(const std::string& what) {
  // Qt's Wayland plugin reports a lost connection from its event thread and from the main
  // thread at once: the first report is written and ends the process, a second waits here.
  static std::mutex once;
  once.lock();
  const std::string line = reporter.program + ": " + what + "\n";
  writeAll(reporter.stderrCopy >= 0 ? reporter.stderrCopy : STDERR_FILENO, line.data(), line.size());
  ::_exit(1);  // not exit(): Qt is half made or half gone, and nothing is left to save
}

void noteStartMessage(const QString& text) {
  if (text.startsWith(u"Could not find the Qt platform plugin"))
    reporter.missing.push_back(quotedName(text));
  else if (text.startsWith(u"Could not load the Qt platform plugin"))
    reporter.failed.push_back(quotedName(text));
  else if (text.startsWith(u"could not connect to display") && reporter.held >= 0)
    // Xlib writes the server's reason just before this warning: since the last message.
    reporter.xRefusal = heldLine(reporter.heldMark);
  if (reporter.held >= 0) reporter.heldMark = ::lseek(reporter.held, 0, SEEK_CUR);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt goes on without the thread, and waits for it (the X event reader, the D-Bus connection):
  // the window never opens, or never answers.
  if (text.startsWith(u"QThread::start: Thread creation error")) {
    const QString reason = text.section(u'(', 1).section(u')', 0, 0);
    fail("could not start a thread (" + reason.toStdString() +
         "); too many processes (ulimit -u) or too little memory (ulimit -v)");
  }
  if (reporter.starting) {
    if (type == QtFatalMsg) fail(startFailure(text));
    noteStartMessage(text);
    reporter.messages.push_back({type, context.category != nullptr ? context.category : "", text});
    return;
  }
  if (text.startsWith(u"The X11 connection broke"))
    fail("lost the connection to the X server at " + env("DISPLAY"));
  if (text.startsWith(u"The Wayland connection"))
    fail("lost the connection to the Wayland compositor at " +
         (env("WAYLAND_DISPLAY").empty() ? std::string("wayland-0") : env("WAYLAND_DISPLAY")));
  // Qt's own painter warnings ahead of the first paint, where one that cannot start ends the
  // program with our line alone.
  if (!reporter.painted && (text.startsWith(u"QPainter::") || text.startsWith(u"QWidget::paintEngine"))) {
    reporter.paintMessages.push_back({type, context.category != nullptr ? context.category : "", text});
    return;
  }
  reporter.previous(type, context, text);
}

}  // namespace

void ReportDisplayFailures(std::string_view program) {
  reporter.program = program;
  QtMessageHandler previous = qInstallMessageHandler(onMessage);
  if (previous != onMessage) reporter.previous = previous;
}

void holdStartOutput() {
  if (reporter.program.empty()) return;
  reporter.starting = true;
  reporter.held = ::memfd_create("start-output", MFD_CLOEXEC);
  reporter.stderrCopy = reporter.held >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
  if (reporter.stderrCopy < 0 || ::dup2(reporter.held, STDERR_FILENO) < 0) {
    if (reporter.held >= 0) ::close(reporter.held);
    if (reporter.stderrCopy >= 0) ::close(reporter.stderrCopy);
    reporter.held = reporter.stderrCopy = -1;
  }
}

void notePaint(bool painterActive) {
  if (reporter.program.empty() || reporter.painted) return;
  if (!painterActive) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen != nullptr ? screen->depth() : 0;
    // Qt has image formats for screens 15 bits deep and more (15, 16, 24, 30, 32): there the
    // window's picture could not be had, as under a memory limit (ulimit -v) for a large window.
    if (depth >= 15)
      fail("not enough memory to draw the window on the display " + env("DISPLAY") +
           "; raise the memory limit (ulimit -v)");
    fail("the screen of the display " + env("DISPLAY") + " is " + std::to_string(depth) +
         " bits deep, which Qt cannot draw on; use 16 or 24 bits (vncserver -depth 24)");
  }
  reporter.painted = true;
  for (const HeldMessage& m : reporter.paintMessages)
    reporter.previous(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  reporter.paintMessages.clear();
}

void releaseStartOutput() {
  if (!reporter.starting) return;
  // A plugin that started without a screen (linuxfb without a framebuffer it may use) leaves
  // nothing to show a window on: Qt would abort at the first window.
  if (QGuiApplication::screens().isEmpty())
    fail("the Qt platform plugin \"" + QGuiApplication::platformName().toStdString() +
         "\" found no screen; set QT_QPA_PLATFORM to xcb or wayland");
  reporter.starting = false;
  if (reporter.held >= 0) {
    ::dup2(reporter.stderrCopy, STDERR_FILENO);
    char buf[4096];
    for (off_t at = 0; ssize_t n = ::pread(reporter.held, buf, sizeof buf, at); at += n) {
      if (n < 0) break;
      writeAll(STDERR_FILENO, buf, std::size_t(n));
    }
    ::close(reporter.held);
    ::close(reporter.stderrCopy);
    reporter.held = reporter.stderrCopy = -1;
  }
  for (const HeldMessage& m : reporter.messages)
    reporter.previous(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.c_str()), m.text);
  reporter.messages.clear();
}

}  // namespace platform
