// The median routine as the effects call it on a 1080p frame: an edge-padded
// copy, then the filter. Radius 18 is the 37 x 37 mask of "Watercolor".
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/median_sharpen.h"

namespace {

using namespace tw;

void BM_MedianFilterRoutine(benchmark::State& state) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  ImageBuffer src, dst;
  bench::MakeFrameImage(&src, kFormatBgra8);
  bench::MakeFrameImage(&dst, kFormatBgra8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MedianFilter(&src, &dst, radius, radius));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_MedianFilterRoutine)->Arg(18)->Unit(benchmark::kMillisecond);

}  // namespace
