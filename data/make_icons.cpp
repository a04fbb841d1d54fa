// Build-time tool: writes MAIN_ICON as the PNGs of the hicolor icon theme.
//   make_icons OUTDIR SIZE...   writes OUTDIR/SIZExSIZE/umbrixwin.png for each SIZE
// Each size is a whole multiple of 32 and is scaled by repeating pixels, so every icon is the
// 32 x 32 picture itself, never blurred.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "resources/resources.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
    return 2;
  }
  const QImage icon(resources::kMainIcon.xpm);
  if (icon.isNull() || icon.width() != 32 || icon.height() != 32) {
    std::fprintf(stderr, "make_icons: MAIN_ICON is not a 32 x 32 picture\n");
    return 1;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
    if (!ok || size <= 0 || size % 32 != 0) {
      std::fprintf(stderr, "make_icons: size %s is not a multiple of 32\n", argv[i]);
      return 2;
    }
    const QString dir = QStringLiteral("%1/%2x%2").arg(outDir).arg(size);
    const QString file = dir + QStringLiteral("/umbrixwin.png");
    const QImage scaled = icon.convertToFormat(QImage::Format_ARGB32).scaled(size, size, Qt::IgnoreAspectRatio,
                                                                            Qt::FastTransformation);
    if (!QDir().mkpath(dir) || !scaled.save(file, "PNG")) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
