// The colour stage of "Posterize" on a 1920x1080 picture: widen to 16 bits,
// scale hue, saturation and value, narrow back. The processor builds are
// chosen as the library chooses them when it is attached.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "effects/engine/routines/hsv_scaling.h"
#include "effects/engine/pixel_formats.h"

namespace {

void BM_ScaleHsv16(benchmark::State& state) {
  tw::ImageBuffer src, dst;
  src.Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  dst.Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  std::mt19937 rng(1);
  for (int32_t i = 0; i < src.rowBytes * src.height; ++i) src.data[i] = static_cast<uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(tw::ScaleHsv16(&src, &dst, 1.1f, 1.4f, 0.9f));
  state.SetItemsProcessed(state.iterations() * int64_t{1920} * 1080);
}
BENCHMARK(BM_ScaleHsv16)->Unit(benchmark::kMillisecond);

}  // namespace
