// The halo's elliptical dilation on a 1080p work image, as "Lumenvale Plus"
// runs it once per frame: element, state, dilation, release. Windows from a
// faint halo to the largest one a 1080-line frame asks for.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/border_convolve_dilate.h"

namespace {

using namespace tw;

void BM_DilateEllipseRoutine(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  const int32_t window = static_cast<int32_t>(state.range(1));
  ImageBuffer src, dst;
  bench::MakeFrameImage(&src, format);
  bench::MakeFrameImage(&dst, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DilateEllipse(&src, &dst, window, window));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_DilateEllipseRoutine)
    ->ArgsProduct({{kFormatBgra8, kFormatBgraFloat}, {9, 35, 109}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
