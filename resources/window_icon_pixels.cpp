// Build step: the window icon's PNGs as raw pixels, so that the program sets its icon without
// Qt's image readers (which load every image-format plugin before they pick the PNG one).
//   window_icon_pixels OUT PNG...
// OUT holds, for each PNG in order: width and height (32-bit, native byte order), then
// width * height pixels of QImage::Format_ARGB32 (32-bit 0xAARRGGBB, native byte order), rows
// top to bottom.
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_icon_pixels OUT PNG...\n");
    return 2;
  }
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (!out.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "window_icon_pixels: cannot write %s\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[i]), "PNG").convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
      std::fprintf(stderr, "window_icon_pixels: cannot read %s\n", argv[i]);
      return 1;
    }
    const std::int32_t size[2] = {image.width(), image.height()};
    out.write(reinterpret_cast<const char*>(size), sizeof size);
    for (int y = 0; y < image.height(); ++y)
      out.write(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
  }
  if (!out.flush()) {
    std::fprintf(stderr, "window_icon_pixels: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
