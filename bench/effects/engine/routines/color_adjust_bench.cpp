// The colour adjust of a 1080p picture with "Watercolor"'s default controls
// at full strength, from one picture into another as the effect runs it:
// both channel orders of 8-bit pictures and the float path.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/color_adjust.h"

namespace {

using namespace tw;

void BM_ColorAdjust(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  ImageBuffer src, dst;
  bench::MakeFrameImage(&src, format);
  bench::MakeFrameImage(&dst, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ColorAdjust(&src, &dst, 0.64f, 0.4545f, 0.69f, 0.53f, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_ColorAdjust)
    ->Arg(kFormatBgra8)
    ->Arg(kFormatArgb8)
    ->Arg(kFormatBgraFloat)
    ->Unit(benchmark::kMillisecond);

}  // namespace
