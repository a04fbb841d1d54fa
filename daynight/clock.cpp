// The clock record and the update of the map raster's shading for the record's time.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "astro/astro.h"
#include "daynight/daynight.h"

// Current is null until makeClockContexts has run.
clockstate clockblock;
clockstate* Current = nullptr;

namespace {

// Seconds between projections: the lit outline changes slowly with the declination
// (under 0.003 degrees per ten minutes), so it is re-projected at most this often.
constexpr std::int64_t kProjectionInterval = 600;

// True when table holds a projection that moveterm has not drawn yet. After every move the
// two tables are equal, and a projection only ever replaces the table that is not on the
// raster, so the tables differ exactly while a projection is waiting for the next move. An
// undrawn projection equal to what is on the raster reads as drawn, which is harmless: both
// tables then describe the raster. Only valid once something is drawn (drawnCol >= 0).
bool tableUndrawn(const clockstate* s) {
  return !std::equal(s->table, s->table + s->height, s->oldtable);
}

}  // namespace

void makeClockContexts() {
  Current = makeClockContext(640, 320);
}

void clockstate::Free::operator()(int16_t* p) const {
  std::free(p);
}

void makeClockContext(clockstate* s, int16_t width, int16_t height) {
  if (s->height != height || !s->first_) {
    // Contents stay undefined: the first updimage writes both tables before reading them.
    const auto bytes = static_cast<int16_t>(2 * height);
    s->first_.reset(static_cast<int16_t*>(salloc(bytes)));
    s->second_.reset(static_cast<int16_t*>(salloc(bytes)));
  }
  s->width = width;
  s->height = height;
  s->drawnCol = -1;
  s->oldtable = s->first_.get();
  s->table = s->second_.get();
  updTime(s);
  s->projectedAt = -1;
}

clockstate* makeClockContext(int16_t width, int16_t height) {
  makeClockContext(&clockblock, width, height);
  return &clockblock;
}

void updTime(clockstate* s) {
  s->now = static_cast<std::int64_t>(std::time(nullptr));
}

void updimage(platform::Surface& surface, clockstate* s) {
  if (s->drawnCol < 0) {
    // Nothing is on the raster: table describes it as all unlit, and projectedAt < 0 makes
    // the projection below happen whatever the clock says, so that the tables are both
    // written before moveterm reads them.
    std::fill(s->table, s->table + s->height, int16_t{-1});
    s->projectedAt = -1;
  }

  const auto t = static_cast<std::time_t>(s->now);
  const std::tm* utc = std::gmtime(&t);
  if (utc == nullptr) return;  // year beyond the C library's calendar: leave the raster as is
  const double jd = jtime(*utc);

  double ra, dec, rv, eclipticLon;
  sunpos(jd, 0, &ra, &dec, &rv, &eclipticLon);
  const double gst = gmst(jd);  // hours

  // Either way: a clock set back (a wrong date corrected, a restored snapshot) would otherwise
  // keep the outline of the later date until the clock caught up again, months later maybe.
  const std::int64_t sinceProjection = s->now - s->projectedAt;
  if (s->projectedAt < 0 || sinceProjection > kProjectionInterval || sinceProjection < -kProjectionInterval) {
    if (s->drawnCol >= 0 && tableUndrawn(s)) {
      // oldtable is the only record of the raster: replace the waiting projection instead.
      projillum(s->table, s->width, s->height, dec);
    } else {
      // table describes the raster too, so oldtable is free to take the projection.
      projillum(s->oldtable, s->width, s->height, dec);
      std::swap(s->table, s->oldtable);
    }
    s->projectedAt = s->now;
  }

  // Longitude of the sub-sun meridian east of 180 W, degrees in [0, 360].
  const double meridian = reduceAngle(180.0 + (ra - gst * 15.0));
  const auto col = static_cast<int16_t>((s->width / 360.0) * meridian);

  // A projection at an unchanged column waits here; it is drawn with the next move.
  if (col != s->drawnCol) {
    moveterm(surface, s->table, col, s->oldtable, s->drawnCol, s->width, s->height);
    s->drawnCol = col;
  }
}

bool shadingSun(std::int64_t now, double* dec, double* meridian) {
  const auto t = static_cast<std::time_t>(now);
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return false;
  const double jd = jtime(utc);
  double ra, rv, eclipticLon;
  sunpos(jd, 0, &ra, dec, &rv, &eclipticLon);
  *meridian = reduceAngle(180.0 + (ra - gmst(jd) * 15.0));
  return true;
}

void* salloc(int16_t n) {
  // A negative count cannot be allocated; treat it as running out of memory.
  void* p = n >= 0 ? std::malloc(n > 0 ? static_cast<std::size_t>(n) : 1) : nullptr;
  if (p == nullptr) {
    std::fprintf(stderr, "UmbrixWin: out of memory (%d bytes)\n", static_cast<int>(n));
    std::exit(1);
  }
  return p;
}
