// The application object and its message loop, popup menus, message boxes, memory compaction.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "framework/window_p.h"

namespace platform {

namespace {

TApplication* latestApplication = nullptr;

QWidget* widgetOf(TWindow* w) {
  return w != nullptr ? w->impl() : nullptr;
}

// argc must outlive the QApplication made from it.
int fallbackArgc = 1;
char fallbackName[] = "application";
char* fallbackArgv[] = {fallbackName, nullptr};

}  // namespace

TApplication* currentApplication() {
  return latestApplication;
}

namespace {

// The QApplication of a Wayland session, kept from the TApplication's end until the process
// ends (see ~TApplication); reachable from here, so that the leak checker does not count it.
QApplication* keptApplication = nullptr;

}  // namespace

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
    holdStartOutput();
    impl_->ownApp =
        std::make_unique<QApplication>(haveArgs ? impl_->argc : fallbackArgc, haveArgs ? argv : fallbackArgv);
    releaseStartOutput();
  }
  // Hidden windows and message boxes come and go before the main window shows; only the
  // main window's destruction ends the loop.
  QApplication::setQuitOnLastWindowClosed(false);
#if QT_CONFIG(sessionmanager)
  // A session manager (XSMP) that saves the session at logout is asked not to start the program
  // again at the next login. Qt's restart command is the program's name and "-session ID", which
  // the command line refuses as an unknown option; the way to start at login is the autostart
  // entry, and a restored copy beside it would be a second window.
  const auto noRestart = [](QSessionManager& m) { m.setRestartHint(QSessionManager::RestartNever); };
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, noRestart);
  QObject::connect(qApp, &QGuiApplication::saveStateRequest, qApp, noRestart);
#endif
  if (!name_.empty()) QCoreApplication::setApplicationName(QString::fromStdString(name_));
  latestApplication = this;
}

TApplication::~TApplication() {
  delete MainWindow;  // a main window that was never closed
  MainWindow = nullptr;
  if (latestApplication == this) latestApplication = nullptr;
  // Qt 6.4's Wayland plugin can deadlock when its display is destroyed (the main thread waits
  // for the plugin's event thread, which waits for a read the main thread prepared), and the
  // program then never ends after Exit. Nothing is left to do when the application goes, so
  // on Wayland it is left for the end of the process.
  if (impl_->ownApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    keptApplication = impl_->ownApp.release();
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
  if (command != 0 && owner != nullptr && owner->impl() != nullptr)
    owner->impl()->deliver({WM_COMMAND, command, 0});
}

// ---- Message boxes --------------------------------------------------------------------------

int MessageBox(TWindow* owner, std::string_view text, std::string_view title, std::uint32_t flags) {
  if (testhooks::messageBoxAnswer != nullptr) return testhooks::messageBoxAnswer(text, title, flags);
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xF0) {
    case MB_ICONSTOP:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    default:
      break;
  }
  const bool retryCancel = (flags & 0x0F) == MB_RETRYCANCEL;
  const QMessageBox::StandardButtons buttons = retryCancel ? (QMessageBox::Retry | QMessageBox::Cancel)
                                                           : QMessageBox::StandardButtons(QMessageBox::Ok);
  QMessageBox box(icon, QString::fromUtf8(title.data(), qsizetype(title.size())),
                  QString::fromUtf8(text.data(), qsizetype(text.size())), buttons, widgetOf(owner));
  box.setEscapeButton(retryCancel ? QMessageBox::Cancel : QMessageBox::Ok);
  // As it stands: Qt would take a text with a tag in its first line (a path naming a folder
  // "<b>x</b>") for rich text and show it changed.
  box.setTextFormat(Qt::PlainText);
  switch (box.exec()) {
    case QMessageBox::Retry:
      return IDRETRY;
    case QMessageBox::Cancel:
      return IDCANCEL;
    default:
      return IDOK;
  }
}

// ---- Memory -------------------------------------------------------------------------------

void CompactMemory() {
#if defined(__GLIBC__)
  ::malloc_trim(0);  // hands free heap pages back to the system
#endif
}

}  // namespace platform
