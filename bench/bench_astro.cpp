// Cost of one sun update (Julian date, sun position, sidereal time) and of one projection of
// the lit region on the 640 x 320 map. Targets: under 1 us and under 20 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <vector>

#include "astro/astro.h"
#include "daynight/daynight.h"

namespace {

// What the clock computes every ten seconds: jtime, then sunpos, then gmst. The time steps
// on so that no result can be reused.
void BM_JtimeSunposGmst(benchmark::State& state) {
  std::tm tm{};
  tm.tm_year = 123;
  tm.tm_mon = 10;
  tm.tm_mday = 14;
  for (auto _ : state) {
    tm.tm_sec = (tm.tm_sec + 10) % 60;
    benchmark::DoNotOptimize(tm);
    const double jd = jtime(tm);
    double ra, dec, rv, lon;
    sunpos(jd, 0, &ra, &dec, &rv, &lon);
    const double st = gmst(jd);
    benchmark::DoNotOptimize(ra);
    benchmark::DoNotOptimize(dec);
    benchmark::DoNotOptimize(st);
  }
}

void BM_Projillum640x320(benchmark::State& state) {
  std::vector<int16_t> table(320);
  double dec = -23.44;
  for (auto _ : state) {
    projillum(table.data(), 640, 320, dec);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
    dec = dec >= 23.44 ? -23.44 : dec + 0.01;
  }
}

}  // namespace

BENCHMARK(BM_JtimeSunposGmst);
BENCHMARK(BM_Projillum640x320);
