// updimage on the real 640 x 320 coastline raster, in the three situations of a running clock:
// nothing to redraw, a one-column move of the shading, and a new projection drawn with a
// one-column move.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bitmaps/bitmaps.h"
#include "daynight/daynight.h"
#include "surface/surface.h"

namespace {

// Start times, seconds since 1970. At the equinox 318 of the 320 rows are partly lit, so a
// one-column move inverts 636 pixels; at the solstice 237 rows, 474 pixels.
constexpr std::int64_t kEquinox = 1773964800;   // 2026-03-20 00:00:00 UTC
constexpr std::int64_t kSolstice = 1782000000;  // 2026-06-21 00:00:00 UTC

// A map raster with the shading drawn for start, on a record with tables of its own.
struct ShadedMap {
  std::unique_ptr<platform::Raster> raster = platform::Raster::createMono(kMapWidth, kMapHeight);
  std::unique_ptr<platform::Surface> surface = platform::Surface::createCompatible();
  clockstate s;

  explicit ShadedMap(std::int64_t start) {
    surface->attach(raster.get());
    renderCoastline(*surface);
    makeClockContext(&s, kMapWidth, kMapHeight);
    s.now = start;
    updimage(*surface, &s);
  }
  // The first time after now, in whole seconds, at which the sub-sun column has moved on.
  std::int64_t nextMove() {
    const std::int64_t saved = s.now;
    const int16_t col = s.drawnCol;
    std::int64_t t = s.now;
    while (s.drawnCol == col) {
      s.now = ++t;
      updimage(*surface, &s);
    }
    s.now = saved;
    updimage(*surface, &s);
    return t;
  }
};

void BM_UpdimageNoChange(benchmark::State& state) {
  ShadedMap map(kEquinox);
  for (auto _ : state) {
    updimage(*map.surface, &map.s);
    benchmark::DoNotOptimize(map.s.drawnCol);
  }
}
BENCHMARK(BM_UpdimageNoChange);

// Alternates between two times a column apart, both within ten minutes of the projection;
// with project, every update also projects (projectedAt = -1 makes one due).
void alternateColumns(benchmark::State& state, bool project) {
  ShadedMap map(state.range(0));
  const std::int64_t times[2] = {map.nextMove(), state.range(0)};
  int i = 0;
  for (auto _ : state) {
    map.s.now = times[i];
    if (project) map.s.projectedAt = -1;
    i ^= 1;
    updimage(*map.surface, &map.s);
    benchmark::DoNotOptimize(map.s.drawnCol);
  }
}

void BM_UpdimageOneColumnMove(benchmark::State& state) {
  alternateColumns(state, false);
}
BENCHMARK(BM_UpdimageOneColumnMove)->ArgName("start")->Arg(kEquinox)->Arg(kSolstice);

void BM_UpdimageProjectionAndMove(benchmark::State& state) {
  alternateColumns(state, true);
}
BENCHMARK(BM_UpdimageProjectionAndMove)->ArgName("start")->Arg(kEquinox)->Arg(kSolstice);

}  // namespace

// The same one-column move through the virtual pixel calls of a surface subclass that stores
// nothing (every pixel reads as black): what a surface other than a plain one with a
// monochrome raster costs, against the direct access BM_UpdimageOneColumnMove goes through.
class NullSurface : public platform::Surface {
 public:
  void setPixel(int, int, platform::Colour) override {}
  platform::Colour getPixel(int, int) const override { return platform::kBlack; }
};

void BM_MovetermOneColumnNullSurface(benchmark::State& state) {
  ShadedMap map(state.range(0));
  NullSurface null;
  std::vector<int16_t> onRaster(map.s.oldtable, map.s.oldtable + kMapHeight);
  int16_t cols[2] = {map.s.drawnCol, static_cast<int16_t>((map.s.drawnCol + 1) % kMapWidth)};
  int i = 0;
  for (auto _ : state) {
    moveterm(null, map.s.table, cols[i ^ 1], onRaster.data(), cols[i], kMapWidth, kMapHeight);
    i ^= 1;
    benchmark::DoNotOptimize(onRaster.data());
  }
}
BENCHMARK(BM_MovetermOneColumnNullSurface)->ArgName("start")->Arg(kEquinox)->Arg(kSolstice);
