// The application object and its message loop, popup menus, message boxes, system metrics
// and the check for a reachable display.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>
#include <cstring>
#include <string>

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "framework/window_p.h"

namespace platform {

namespace {

TApplication* latestApplication = nullptr;

QWidget* widgetOf(TWindow* w) { return w != nullptr ? w->impl() : nullptr; }

// ---- Is there a display? --------------------------------------------------------------------

// The connection that found the display, kept open until Qt has made its own. An X server with
// no other client resets itself when its last connection closes; closing the probe at once
// would make Qt's connection wait out that reset (some 40 ms) or, if it lands in the middle
// of it, be dropped, which aborts the start.
class HeldProbe {
 public:
  HeldProbe() = default;
  HeldProbe(const HeldProbe&) = delete;
  HeldProbe& operator=(const HeldProbe&) = delete;
  ~HeldProbe() { release(); }
  void hold(int fd) {
    release();
    fd_ = fd;
  }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

HeldProbe heldProbe;

// Whether fd is a connection; if so it is held until the next probe or the next TApplication.
bool keep(int fd) {
  if (fd < 0) return false;
  heldProbe.hold(fd);
  return true;
}

// Each connect* function gives the connected descriptor, or -1.
int connectUnix(const std::string& path, bool abstract) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::size_t offset = abstract ? 1 : 0;  // abstract names start with a NUL byte
  if (path.size() + offset >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path + offset, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) return fd;
  ::close(fd);
  return -1;
}

int connectTcp(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int connected = -1;
  for (addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    // A host that does not answer must not hold up the start for the system's connect timeout.
    bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t len = sizeof error;
      ok = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
    }
    if (ok)
      connected = fd;
    else
      ::close(fd);
  }
  ::freeaddrinfo(found);
  return connected;
}

// DISPLAY is [host]:number[.screen]; a local server listens on /tmp/.X11-unix/X<number>
// (also as an abstract socket on Linux), a remote one on TCP port 6000 + number.
bool x11Reachable() {
  const char* env = std::getenv("DISPLAY");
  if (env == nullptr || *env == '\0') return false;
  const std::string display = env;
  if (display.front() == '/') return keep(connectUnix(display, false));
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = display.substr(0, colon);
  if (const std::size_t slash = host.find('/'); slash != std::string::npos) host = host.substr(slash + 1);
  const std::string rest = display.substr(colon + 1);
  char* end = nullptr;
  const long number = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str() || number < 0 || number > 65535 - 6000) return false;
  if (host.empty() || host == "unix") {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    return keep(connectUnix(path, true)) || keep(connectUnix(path, false));
  }
  return keep(connectTcp(host, 6000 + static_cast<int>(number)));
}

bool waylandReachable() {
  if (const char* fd = std::getenv("WAYLAND_SOCKET"); fd != nullptr && *fd != '\0') return true;
  const char* env = std::getenv("WAYLAND_DISPLAY");
  const std::string name = env != nullptr && *env != '\0' ? env : "wayland-0";
  if (name.front() == '/') return keep(connectUnix(name, false));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  return keep(connectUnix(std::string(runtime) + "/" + name, false));
}

// argc must outlive the QApplication made from it.
int fallbackArgc = 1;
char fallbackName[] = "application";
char* fallbackArgv[] = {fallbackName, nullptr};

}  // namespace

TApplication* currentApplication() { return latestApplication; }

// ---- TApplication ---------------------------------------------------------------------------

struct TApplication::Impl {
  int argc = 0;
  std::unique_ptr<QApplication> ownApp;  // null when the caller made the QApplication
  bool running = false;                  // inside Run's message loop
  bool mainGone = false;                 // the main window has been destroyed
};

TApplication::TApplication(const char* name, int argc, char** argv, int showCommand)
    : name_(name != nullptr ? name : ""), showCommand_(showCommand), impl_(std::make_unique<Impl>()) {
  if (QApplication::instance() == nullptr) {
    impl_->argc = argc;
    const bool haveArgs = argc > 0 && argv != nullptr;
    impl_->ownApp = std::make_unique<QApplication>(haveArgs ? impl_->argc : fallbackArgc,
                                                   haveArgs ? argv : fallbackArgv);
  }
  // Qt holds its own connection to the window system now.
  heldProbe.release();
  // Hidden windows and message boxes come and go before the main window shows; only the
  // main window's destruction ends the loop.
  QApplication::setQuitOnLastWindowClosed(false);
  if (!name_.empty()) QCoreApplication::setApplicationName(QString::fromStdString(name_));
  latestApplication = this;
}

TApplication::~TApplication() {
  delete MainWindow;  // a main window that was never closed
  MainWindow = nullptr;
  if (latestApplication == this) latestApplication = nullptr;
}

bool TApplication::displayAvailable() {
  const char* env = std::getenv("QT_QPA_PLATFORM");
  const std::string chosen = env != nullptr ? env : "";
  const bool anyServer = chosen.empty();
  const bool wantsX = anyServer || chosen.find("xcb") != std::string::npos;
  const bool wantsWayland = anyServer || chosen.find("wayland") != std::string::npos;
  if (!wantsX && !wantsWayland) return true;  // offscreen, minimal, vnc, eglfs ...: no server
  return (wantsX && x11Reachable()) || (wantsWayland && waylandReachable());
}

int TApplication::Run() {
  InitMainWindow();
  TWindow* main = MainWindow;
  if (main == nullptr || !main->Create()) {
    MessageBox(nullptr, "The main window could not be created.", name_, MB_OK | MB_ICONSTOP);
    Status = -1;
    return Status;
  }
  // SetupWindow may already have closed it.
  if (MainWindow != nullptr && MainWindow->exists() && !impl_->mainGone) {
    MainWindow->Show(showCommand_);
    impl_->running = true;
    QApplication::exec();
    impl_->running = false;
    // The closed window's widget was left to the loop to delete; the loop has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return Status;
}

int TApplication::ExecDialog(TDialog* d) {
  if (d == nullptr) return -1;
  const int result = d->Execute();
  delete d;
  return result;
}

void mainWindowDestroyed(TApplication* app) {
  app->Status = 0;
  app->impl_->mainGone = true;
  // Ends the message loop and any nested one (dialog, message box, menu) with it.
  if (app->impl_->running) QCoreApplication::exit(0);
}

// ---- Popup menus ------------------------------------------------------------------------------

void PopupMenu::AppendItem(std::uint16_t command, std::string text, char mnemonic) {
  items_.push_back({command, std::move(text), mnemonic});
}

void PopupMenu::AppendCheckItem(std::uint16_t command, std::string text, bool checked) {
  items_.push_back({command, std::move(text), 0, true, checked});
}

namespace {

// An item's text as a QAction takes it: a '&' of the text doubled (shown as itself), and a
// single '&' before the mnemonic's first occurrence (the letter underlined).
QString actionText(const PopupMenu::Item& item) {
  QString text = QString::fromStdString(item.text);
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  if (item.mnemonic != 0 && item.mnemonic != '&') {
    const qsizetype at = text.indexOf(QLatin1Char(item.mnemonic));
    if (at >= 0) text.insert(at, QLatin1Char('&'));
  }
  return text;
}

}  // namespace

void PopupMenu::Track(Point p, TWindow* owner) {
  std::uint16_t command = 0;
  if (testhooks::menuChoice != nullptr) {
    command = testhooks::menuChoice(*this, p);
  } else {
    QMenu menu(widgetOf(owner));
    for (const Item& item : items_) {
      QAction* action = menu.addAction(actionText(item));
      action->setData(item.command);
      action->setCheckable(item.checkable);
      action->setChecked(item.checked);
    }
    if (const QAction* chosen = menu.exec(QPoint(p.x, p.y)); chosen != nullptr)
      command = static_cast<std::uint16_t>(chosen->data().toUInt());
  }
  // The owner may have gone while the menu was open.
  if (command != 0 && owner != nullptr && owner->impl() != nullptr) owner->impl()->deliver({WM_COMMAND, command, 0});
}

// ---- Message boxes --------------------------------------------------------------------------

int MessageBox(TWindow* owner, std::string_view text, std::string_view title, std::uint32_t flags) {
  if (testhooks::messageBoxAnswer != nullptr) return testhooks::messageBoxAnswer(text, title, flags);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case MB_ICONSTOP: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    default: break;
  }
  const bool retryCancel = (flags & 0x0F) == MB_RETRYCANCEL;
  const QMessageBox::StandardButtons buttons =
      retryCancel ? (QMessageBox::Retry | QMessageBox::Cancel) : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(icon, QString::fromUtf8(title.data(), qsizetype(title.size())),
                  QString::fromUtf8(text.data(), qsizetype(text.size())), buttons, widgetOf(owner));
  box.setEscapeButton(retryCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  switch (box.exec()) {
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
  }
}

// ---- System metrics and memory -------------------------------------------------------------

void CompactMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);  // hands free heap pages back to the system
#endif
}

}  // namespace platform
