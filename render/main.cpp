// umbrixwin-render: writes the clock's map and time band for one instant to an image file,
// without a window or a display server.
#include <QGuiApplication>
#include <QByteArray>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "render/options.h"
#include "render/snapshot.h"
#include "clockface/clockface.h"

namespace {

constexpr int kBadInput = 2;

int failWith(const std::string& message) {
  std::fprintf(stderr, "umbrixwin-render: %s\n", message.c_str());
  return kBadInput;
}

// Qt's own chatter (missing runtime directory, font warnings) would break the one-line error
// promise; only fatal messages get through.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtFatalMsg) std::fprintf(stderr, "umbrixwin-render: %s\n", qPrintable(message));
}

// Writes bytes to path all at once: through a temporary file in the same directory that is
// renamed over path on success, so a failure leaves nothing behind.
bool writeFile(const std::string& path, const QByteArray& bytes, std::string* error) {
  if (path == "-") {
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                        static_cast<std::size_t>(bytes.size()) &&
                    std::fflush(stdout) == 0;
    if (!ok) *error = "cannot write to standard output";
    return ok;
  }
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = "cannot write '" + path + "': " + file.errorString().toStdString();
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(quietQt);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const render::Parsed parsed = render::parseArguments(args, static_cast<std::int64_t>(std::time(nullptr)));
  switch (parsed.kind) {
    case render::Parsed::Help:
      std::fputs(render::helpText().c_str(), stdout);
      return 0;
    case render::Parsed::Version:
      std::fputs(render::versionText().c_str(), stdout);
      return 0;
    case render::Parsed::Error:
      return failWith(parsed.error);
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
    app = std::make_unique<QGuiApplication>(argc, argv);
    // The window's band, in the desktop's fonts.
    bandHeight = clockface::unscaledBandHeight();
  }
  // PNG and PBM are built into Qt Gui; without plugin paths Qt does not load every other
  // image-format plugin (and its libraries) before it picks the built-in writer.
  QCoreApplication::setLibraryPaths({});
  render::resolveSize(options, bandHeight);

  const QByteArray bytes =
      options.format == render::Format::Pbm
          ? render::encodePbm(render::renderMap(options.when, options.invert))
          : render::encodePng(render::renderPicture(options.when, options.width, options.height,
                                                    options.showTime, options.invert, bandHeight));
  if (bytes.isEmpty()) return failWith("cannot encode the picture");
  std::string error;
  if (!writeFile(options.output, bytes, &error)) return failWith(error);
  // The file is complete and closed. Tearing down the application and its font database would
  // take about as long as the drawing did, so the process ends here.
  std::fflush(stdout);
  std::_Exit(0);
}
