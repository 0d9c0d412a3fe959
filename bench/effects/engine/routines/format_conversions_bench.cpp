// The conversions between byte and float work images on a 1080p frame, each
// way, as a render on a float host makes them.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/format_conversions.h"

namespace {

using namespace tw;

void BM_ConvertImage(benchmark::State& state, int32_t from, int32_t to) {
  ImageBuffer src, dst;
  bench::MakeFrameImage(&src, from);
  bench::MakeFrameImage(&dst, to);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertImage(&src, &dst));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK_CAPTURE(BM_ConvertImage, bytes_to_floats, kFormatBgra8, kFormatBgraFloat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertImage, floats_to_bytes, kFormatBgraFloat, kFormatBgra8)->Unit(benchmark::kMillisecond);

}  // namespace
