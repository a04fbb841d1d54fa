// Kept apart from the data so that a program may read kAbout and kMainIcon without linking
// the framework.
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <cstring>

#include "framework/framework.h"
#include "resources/resources.h"

namespace {

// The window's icon at every hicolor size up to 128 px: the X11 window manager gets them all
// through _NET_WM_ICON. The pixels come raw from window_icon.pixels (see
// window_icon_pixels.cpp), which spares the start-up the image-format plugins. On Wayland the
// compositor shows the icon of the desktop entry named by the application's desktop file name
// instead, so that names data/umbrixwin.desktop.
void setWindowIcon() {
  QFile file(QStringLiteral(":/umbrixwin/window_icon.pixels"));
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  QIcon icon;
  qsizetype at = 0;
  while (bytes.size() - at >= 8) {
    std::int32_t size[2];
    std::memcpy(size, bytes.constData() + at, sizeof size);
    at += 8;
    if (size[0] <= 0 || size[1] <= 0 || size[0] > 256 || size[1] > 256 ||
        bytes.size() - at < qsizetype(size[0]) * size[1] * 4)
      break;
    const QImage image(reinterpret_cast<const uchar*>(bytes.constData() + at), size[0], size[1], size[0] * 4,
                       QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(image));  // copies the pixels
    at += qsizetype(size[0]) * size[1] * 4;
  }
  QGuiApplication::setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QStringLiteral("umbrixwin"));
}

}  // namespace

void registerResources() {
  platform::RegisterDialogTemplate(resources::kAbout);
  platform::RegisterIcon(resources::kMainIcon);
  setWindowIcon();
}
