// The 3 x 3 sharpen routine on a 1080p picture that stays in the cache, in
// place as "Watercolor" runs it and into another picture. The data do not
// steer the filter, so sharpening the same picture again and again measures
// one pass.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/median_sharpen.h"

namespace {

using namespace tw;

void BM_Sharpen3x3(benchmark::State& state, bool inPlace) {
  ImageBuffer picture, other;
  bench::MakeFrameImage(&picture, kFormatBgra8);
  bench::MakeFrameImage(&other, kFormatBgra8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sharpen3x3(&picture, inPlace ? &picture : &other));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK_CAPTURE(BM_Sharpen3x3, in_place, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sharpen3x3, apart, false)->Unit(benchmark::kMillisecond);

}  // namespace
