#include "render/requested.h"

#include <QDateTime>
#include <QRect>
#include <ctime>

#include "clockface/clockface.h"
#include "clockface/placeslayer.h"
#include "clockface/skylayer.h"
#include "render/frames.h"
#include "render/snapshot.h"
#include "surface/surface.h"

namespace render {
namespace {

clockface::Look lookOf(const Options& o) {
  return o.invert ? clockface::Look::TwoColour : clockface::Look::Colour;
}

// The crisp picture with the markers and the places over its map area; the twilight is the
// crisp map's own.
QImage crispWithLayers(const Options& o, std::int64_t when, int bandHeight) {
  QImage picture =
      renderCrispPicture(when, o.width, o.height, o.showTime, o.invert, bandHeight, *crispOptions(o));
  if (picture.isNull()) return picture;
  const QRect area = clockface::mapArea(o.width, o.height, o.showTime, bandHeight);
  if (o.sun || o.moon) {
    platform::Surface dc(&picture);
    const platform::RasterOp op = o.invert ? platform::RasterOp::NotSrcCopy : platform::RasterOp::SrcCopy;
    if (!clockface::drawSky(dc, area, static_cast<double>(when), {false, o.sun, o.moon}, lookOf(o), op))
      return {};
  }
  if (o.places.home || o.places.dx || !o.places.cities.empty())
    clockface::drawPlaces(picture, area, o.places, QDateTime::fromSecsSinceEpoch(when, Qt::UTC), lookOf(o));
  return picture;
}

// Whether one Scene draws the whole picture: no markers, no places, and twilight only as the
// crisp map's own.
bool sceneDraws(const Options& o) {
  return !o.sun && !o.moon && !hasPlaces(o.places) && (!o.twilight || o.crisp);
}

PictureKind kindOf(const Options& o, int bandHeight) {
  return {o.width, o.height, o.showTime, o.invert, bandHeight, crispOptions(o)};
}

}  // namespace

std::optional<clockface::CrispOptions> crispOptions(const Options& o) {
  if (!o.crisp) return std::nullopt;
  return clockface::CrispOptions{.coast = true, .land = o.land, .twilight = o.twilight, .look = lookOf(o)};
}

QImage renderRequested(const Options& o, std::int64_t when, int bandHeight) {
  if (o.crisp) return crispWithLayers(o, when, bandHeight);
  return renderPicture(when, o.width, o.height, o.showTime, o.invert, bandHeight, {o.twilight, o.sun, o.moon},
                       o.places);
}

int runSequence(const Options& o, int bandHeight, std::string* error) {
  if (sceneDraws(o)) return runFrames(kindOf(o, bandHeight), o.from, o.to, o.step, o.output, error);
  const auto instants = frameInstants(o.from, o.to, o.step, error);
  if (!instants) return 2;
  const auto names = FramePattern::parse(o.output, error);
  if (!names) return 2;
  const SequenceResult result =
      writeFrames(*instants, *names, [&](std::int64_t when) { return renderRequested(o, when, bandHeight); },
                  {0, kFrameZlibLevel, progressWanted() ? stderr : nullptr});
  if (!result.error.empty()) {
    *error = result.error;
    return 2;
  }
  return result.interrupted ? 1 : 0;
}

int runWallpaper(const Options& o, int bandHeight, std::string* error) {
  if (sceneDraws(o)) return runWatch(kindOf(o, bandHeight), o.watchSeconds, o.output, error);
  std::int64_t zonesCheckedMinute = -1;
  return watchFile(
      o.output, std::chrono::seconds(o.watchSeconds),
      [&](std::int64_t when) {
        // Once a minute: the city clocks' zones read again after a tzdata upgrade, which would
        // otherwise keep their old times for as long as the watch runs.
        if (when / 60 != zonesCheckedMinute) {
          zonesCheckedMinute = when / 60;
          clockface::refreshZoneData(o.places);
        }
        return renderRequested(o, when, bandHeight);
      },
      [] { return static_cast<std::int64_t>(std::time(nullptr)); }, error);
}

}  // namespace render
