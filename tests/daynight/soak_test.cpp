#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <vector>

#include "daynight/daynight.h"
#include "shading_check.h"

namespace {

// Simulated days of updates: a year, or a month in the sanitizer build, which runs some ten
// times slower and is there for memory errors rather than for rare sequences of events.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kDays = 30;
#else
constexpr long kDays = 365;
#endif

// Updates every 10 s of clock time on the real coastline raster, with runs of clock settings
// mixed in: jumps forward and backward of minutes to years, and of whole days (which leave the
// sub-sun column nearly where it was, so that they often land between a projection and the
// move that would draw it). After every update the raster must equal the clean map with the
// lit spans of oldtable at drawnCol inverted.
TEST(Soak, UpdatesWithClockJumpsLeaveNoStrayPixels) {
  constexpr long kUpdates = kDays * 8640;       // at 10 s steps
  constexpr std::int64_t kEarliest = 31536000;  // 1971-01-01
  constexpr std::int64_t kLatest = 4102444800;  // 2100-01-01
  constexpr double kRunChance = 1.0 / 2000;     // chance per update that a run of settings starts
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // A clock jump in seconds: whole days (1 .. 30), mostly forward as when a date is stepped
  // on, or anything from a minute to about three years either way.
  const auto jump = [&]() -> std::int64_t {
    const double kind = unit(rng);
    const double days = std::floor(1 + 30 * unit(rng));
    const double any = 60.0 * std::pow(10.0, 6.2 * unit(rng));
    if (kind < 0.5) return static_cast<std::int64_t>(days) * 86400;
    if (kind < 0.65) return -static_cast<std::int64_t>(days) * 86400;
    return static_cast<std::int64_t>(kind < 0.85 ? any : -any);
  };

  shading::CoastlineMap map;
  shading::Record rec(1767225600);  // 2026-01-01 00:00:00
  clockstate& s = rec.s;

  // The state last checked in full. The image's cache key changes whenever its pixels are
  // written, so an update that leaves the key, oldtable and drawnCol alone needs no new check.
  qint64 checkedKey = -1;
  std::vector<int16_t> checkedTable;
  int16_t checkedCol = -2;

  long jumps = 0, projections = 0, moves = 0, replacedUndrawn = 0, fullChecks = 0, stray = 0;
  long updates = 0;
  int settingRun = 0;  // updates until the next jump of a run of clock settings; 0: none
  for (; updates < kUpdates; ++updates) {
    std::int64_t step = 10;
    if ((settingRun > 0 && --settingRun == 0) || (settingRun == 0 && unit(rng) < kRunChance)) {
      ++jumps;
      step += jump();
      // Three times in four another setting follows within two minutes.
      if (unit(rng) < 0.75) settingRun = 1 + static_cast<int>(12 * unit(rng));
    }
    if (s.now + step < kEarliest || s.now + step > kLatest) step = -step;
    s.now += step;

    const bool undrawnBefore = s.drawnCol >= 0 && !std::equal(s.table, s.table + s.height, s.oldtable);
    const std::int64_t projectedBefore = s.projectedAt;
    const int16_t colBefore = s.drawnCol;
    updimage(*map.surface, &s);
    if (s.projectedAt != projectedBefore) {
      ++projections;
      replacedUndrawn += undrawnBefore;
    }
    if (s.drawnCol != colBefore) {
      ++moves;
      ASSERT_TRUE(std::equal(s.table, s.table + s.height, s.oldtable)) << "tables differ after a move";
    }

    const QImage& raster = map.image();
    if (raster.cacheKey() == checkedKey && s.drawnCol == checkedCol &&
        std::equal(checkedTable.begin(), checkedTable.end(), s.oldtable)) {
      continue;
    }
    ++fullChecks;
    stray = map.strayFor(s);
    ASSERT_EQ(stray, 0) << "update " << updates << " at now = " << s.now;
    checkedKey = raster.cacheKey();
    checkedTable.assign(s.oldtable, s.oldtable + s.height);
    checkedCol = s.drawnCol;
  }
  std::cout << "days " << kDays << ", updates checked " << updates << ", jumps " << jumps << ", projections "
            << projections << " (" << replacedUndrawn << " over an undrawn projection), moves " << moves
            << ", full checks " << fullChecks << ", stray pixels " << stray << "\n";
  EXPECT_GT(replacedUndrawn, 0) << "no projection came between another and its move";
}

}  // namespace
