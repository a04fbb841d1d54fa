// Kept apart from the data so that a program may read kAbout and kMainIcon without linking
// the framework.
#include <QGuiApplication>
#include <QIcon>

#include "framework/framework.h"
#include "resources/resources.h"

namespace {

// The window's icon at every hicolor size (the X11 window manager gets them all through
// _NET_WM_ICON). On Wayland the compositor shows the icon of the desktop entry named by the
// application's desktop file name instead, so that names data/umbrixwin.desktop.
void setWindowIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/umbrixwin/hicolor/%1x%1/apps/umbrixwin.png").arg(size), QSize(size, size));
  QGuiApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QStringLiteral("umbrixwin"));
}

}  // namespace

void registerResources() {
  platform::RegisterDialogTemplate(resources::kAbout);
  platform::RegisterIcon(resources::kMainIcon);
  setWindowIcon();
}
