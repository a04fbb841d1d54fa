// What umbrixwin-render's options ask for, drawn: one picture, a time-lapse or a wallpaper
// file kept current, with the classic or the crisp map and the layers over it.
#pragma once

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

#include "clockface/crispmap.h"
#include "render/options.h"

namespace render {

// The crisp options of the command line; nothing when --crisp is not given. With --twilight
// the crisp map draws the twilight classes itself, in the two-colour look with --invert.
std::optional<clockface::CrispOptions> crispOptions(const Options& options);

// The PNG picture of options (size resolved) at `when`: renderPicture's, or with --crisp
// renderCrispPicture's with the Sun's and the Moon's markers and the places drawn over the
// map as on the classic one. Needs a QGuiApplication as those do. A null image when the
// memory for it cannot be had.
QImage renderRequested(const Options& options, std::int64_t when, int bandHeight);

// --from/--to/--step (options.sequence) or --watch (options.watchSeconds): writes the frames
// or keeps the file, as runFrames and runWatch (render/frames.h) do, and gives their exit
// status (2 with *error set to one line). Pictures without markers, places or the classic
// map's twilight come from one Scene, each redrawn only where it changed; with them, each is
// drawn whole by renderRequested.
int runSequence(const Options& options, int bandHeight, std::string* error);
int runWallpaper(const Options& options, int bandHeight, std::string* error);

}  // namespace render
