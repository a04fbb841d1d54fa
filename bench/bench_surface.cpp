// The drawing surface on the engine's paths: single-pixel inversions (the shading moves by
// one column), the coastline rendering, and the stretch copies of the window's paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "bitmaps/bitmaps.h"

namespace {

using platform::Raster;
using platform::RasterOp;
using platform::Surface;

// A one-column move of the shading: two inversions in each of the 320 rows, 640 read/write
// pairs through the virtual pixel calls, each pixel read then set to the other of black and
// white as the engine does. Target: well under 5 us per iteration.
void BM_InvertOneColumnMove(benchmark::State& state) {
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  auto surface = Surface::createCompatible();
  surface->attach(map.get());
  renderCoastline(*surface);
  Surface& s = *surface;
  int column = 0;
  for (auto _ : state) {
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x : {column, (column + 200) % kMapWidth}) {
        s.setPixel(x, y, s.getPixel(x, y) == platform::kBlack ? platform::kWhite : platform::kBlack);
      }
    }
    column = (column + 1) % kMapWidth;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kMapHeight);
}
BENCHMARK(BM_InvertOneColumnMove);

// The floor for the benchmark above on this machine: the same 640 pairs through a bare
// virtual get/set on a 1-bit array with bounds checks and nothing else.
class BareBits {
 public:
  virtual ~BareBits() = default;
  virtual void set(int x, int y, platform::Colour c);
  virtual platform::Colour get(int x, int y) const;
  unsigned char bits[kMapBytesPerRow * kMapHeight] = {};
};

[[gnu::noinline]] void BareBits::set(int x, int y, platform::Colour c) {
  if (static_cast<unsigned>(x) >= kMapWidth || static_cast<unsigned>(y) >= kMapHeight) return;
  unsigned char& byte = bits[kMapBytesPerRow * y + (x >> 3)];
  const unsigned bit = static_cast<unsigned>(x & 7);
  byte = static_cast<unsigned char>((byte & ~(1u << bit)) | (static_cast<unsigned>(c != 0) << bit));
}

[[gnu::noinline]] platform::Colour BareBits::get(int x, int y) const {
  if (static_cast<unsigned>(x) >= kMapWidth || static_cast<unsigned>(y) >= kMapHeight) return 0;
  return platform::kWhite * ((bits[kMapBytesPerRow * y + (x >> 3)] >> (x & 7)) & 1u);
}

void BM_InvertOneColumnMoveBaseline(benchmark::State& state) {
  auto bare = std::make_unique<BareBits>();
  std::copy(std::begin(large_map_bits), std::end(large_map_bits), bare->bits);  // same pixels
  BareBits* b = bare.get();
  benchmark::DoNotOptimize(b);
  int column = 0;
  for (auto _ : state) {
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x : {column, (column + 200) % kMapWidth}) {
        b->set(x, y, b->get(x, y) == platform::kBlack ? platform::kWhite : platform::kBlack);
      }
    }
    column = (column + 1) % kMapWidth;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * kMapHeight);
}
BENCHMARK(BM_InvertOneColumnMoveBaseline);

// The map raster built from the bitmap: a fill and 33,336 pixel writes. Target: under 1 ms.
void BM_RenderCoastline(benchmark::State& state) {
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  auto surface = Surface::createCompatible();
  surface->attach(map.get());
  for (auto _ : state) {
    renderCoastline(*surface);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderCoastline)->Unit(benchmark::kMicrosecond);

// The map stretched onto a colour screen image of width x height with op, as the window
// paints it. The target is for 1920 x 960 (three times the map): under 4 ms. Every other
// iteration copies inverted, so that every pixel changes every time: the copy writes only
// what changed, and a repeated copy would measure comparing alone.
void BM_StretchMap(benchmark::State& state, int width, int height, RasterOp op) {
  auto map = Raster::createMono(kMapWidth, kMapHeight);
  auto screen = Raster::createColour(width, height);
  auto from = Surface::createCompatible();
  auto to = Surface::createCompatible();
  from->attach(map.get());
  to->attach(screen.get());
  renderCoastline(*from);
  const RasterOp inverse = op == RasterOp::SrcCopy ? RasterOp::NotSrcCopy : RasterOp::SrcCopy;
  bool flip = false;
  for (auto _ : state) {
    to->stretchCopy(0, 0, width, height, *from, 0, 0, kMapWidth, kMapHeight, flip ? inverse : op);
    benchmark::ClobberMemory();
    flip = !flip;
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK_CAPTURE(BM_StretchMap, 640x320, 640, 320, RasterOp::SrcCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StretchMap, 1920x960, 1920, 960, RasterOp::SrcCopy)->Unit(benchmark::kMicrosecond);
// Not a whole multiple, and inverted (the two-colour display).
BENCHMARK_CAPTURE(BM_StretchMap, 1500x777_inverted, 1500, 777, RasterOp::NotSrcCopy)
    ->Unit(benchmark::kMicrosecond);

// The time band: part of a 640 x 20 colour raster stretched over the bottom of a 1920-wide
// window.
void BM_StretchBand(benchmark::State& state) {
  auto band = Raster::createColour(kMapWidth, 20);
  auto screen = Raster::createColour(1920, 60);
  auto from = Surface::createCompatible();
  auto to = Surface::createCompatible();
  from->attach(band.get());
  to->attach(screen.get());
  PaintTo(*from, kMapWidth, 20, platform::kLightGrey);
  for (auto _ : state) {
    to->stretchCopy(0, 0, 1920, 60, *from, 0, 0, 250, 18, RasterOp::SrcCopy);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StretchBand)->Unit(benchmark::kMicrosecond);

}  // namespace
