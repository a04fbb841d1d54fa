// umbrixwin-render: writes the clock's map and time band for one instant to an image file,
// without a window or a display server.
#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/commandline.h"
#include "clockface/clockface.h"
#include "render/options.h"
#include "render/output.h"
#include "render/snapshot.h"

namespace {

// Qt's own chatter (missing runtime directory, font warnings, a QImage out of memory) would
// break the one-line error promise; only fatal messages get through.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fprintf(stderr, "%s: %s\n", render::kProgram, qPrintable(message));
}

// Draws, encodes and writes the picture; gives the exit status.
int drawAndWrite(render::Options& options, int bandHeight) {
  render::resolveSize(options, bandHeight);
  QByteArray bytes;
  try {
    bytes = options.format == render::Format::Pbm
                ? render::encodePbm(render::renderMap(options.when, options.invert))
                : render::encodePng(render::renderPicture(options.when, options.width, options.height,
                                                          options.showTime, options.invert, bandHeight));
  } catch (const std::bad_alloc&) {
    bytes.clear();  // a buffer that could not grow: the same lack of memory as a null image
  }
  if (bytes.isEmpty()) {
    return cli::fail(render::kProgram, "not enough memory for a " + std::to_string(options.width) + "x" +
                                           std::to_string(options.height) + " picture");
  }
  std::string error;
  if (!render::writeOutput(options.output, bytes, &error)) return cli::fail(render::kProgram, error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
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

  // Only the band needs an application object: its text needs fonts, and its height is the
  // framework's menu-bar height. Map-only pictures are plain image work.
  render::Options options = parsed.options;
  const bool band = options.format == render::Format::Png && options.showTime;
  std::unique_ptr<QGuiApplication> app;
  int bandHeight = 0;
  if (band) {
    // Fonts work without a display on the offscreen platform; a platform the user chose wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;  // Qt takes none of its own options (-platform, -reverse) from ours
    app = std::make_unique<QGuiApplication>(qtArgc, argv);
    // The window's band, in the desktop's fonts.
    bandHeight = clockface::unscaledBandHeight();
  }
  // PNG and PBM are built into Qt Gui; without plugin paths Qt does not load every other
  // image-format plugin (and its libraries) before it picks the built-in writer.
  QCoreApplication::setLibraryPaths({});
  const int status = drawAndWrite(options, bandHeight);
  // The output is complete and closed, or the error said. Tearing down the application and its
  // font database would take about as long as the drawing did, so the process ends here.
  std::_Exit(status);
}
