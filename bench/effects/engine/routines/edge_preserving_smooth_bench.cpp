// Edge-preserving smoothing of a 1080p picture in place, with the sizes the
// effects ask for ("Charcoal" and "Inkbright Plus" 0.11: 15 taps at 1080
// lines; "Colored Pencil" 0.2: 27 taps), four-channel and one-channel, at
// range 0.25.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/memory_allocator.h"
#include "effects/engine/routines/edge_preserving_smooth.h"

namespace {

using namespace tw;

// One picture of `format` smoothed in place with the given range and size.
void Smooth(benchmark::State& state, int32_t format, float range, float size) {
  ImageBuffer image;
  bench::MakeFrameImage(&image, format);
  MemoryAllocator allocator(nullptr);
  SmoothingTables tables;
  for (auto _ : state) {
    EdgePreservingSmooth(&tables, &image, &image, &allocator, 1.0f, range, size, 0.0f, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}

void BM_EdgePreservingSmooth(benchmark::State& state) {
  Smooth(state, static_cast<int32_t>(state.range(0)), 0.25f, static_cast<float>(state.range(1)) / 100.0f);
}
BENCHMARK(BM_EdgePreservingSmooth)
    ->ArgsProduct({{kFormatBgra8, kFormatGray8}, {11, 20}})
    ->Unit(benchmark::kMillisecond);

// "Inkbright Plus"'s line mask at its defaults: one channel, 15 taps and
// range 0.121, under which only neighbours within one level of the centre
// have weight.
void BM_EdgePreservingSmoothNarrow(benchmark::State& state) { Smooth(state, kFormatGray8, 0.121f, 0.11f); }
BENCHMARK(BM_EdgePreservingSmoothNarrow)->Unit(benchmark::kMillisecond);

// "Colored Pencil" at its defaults: four channels, 27 taps of one spatial
// weight and range 0.5 x 0.85 + 0.1, wide enough that differences up to
// about 75 levels carry weight.
void BM_EdgePreservingSmoothPencil(benchmark::State& state) {
  Smooth(state, kFormatBgra8, 0.5f * 0.85f + 0.1f, 0.2f);
}
BENCHMARK(BM_EdgePreservingSmoothPencil)->Unit(benchmark::kMillisecond);

}  // namespace
