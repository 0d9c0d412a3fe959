// The colour stage of "Posterize" on a 1920x1080 picture: widen to 16 bits,
// scale hue, saturation and value, narrow back. The processor builds are
// chosen as the library chooses them when it is attached.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>

#include "effects/engine/routines/hsv_scaling.h"
#include "effects/engine/pixel_formats.h"

namespace {

// Noise (every pixel a new colour), or runs of 1..12 pixels of one colour as
// "Oil"'s mode filter leaves them.
void BM_ScaleHsv16(benchmark::State& state, bool runs) {
  tw::ImageBuffer src, dst;
  src.Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  dst.Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  std::mt19937 rng(1);
  const int32_t bytes = src.rowBytes * src.height;
  for (int32_t i = 0; i < bytes; ++i) src.data[i] = static_cast<uint8_t>(rng());
  if (runs)
    for (int32_t i = 0; i < bytes / 4;)
      for (int32_t end = std::min(bytes / 4, i + 1 + static_cast<int32_t>(rng() % 12)), from = i++; i < end; ++i)
        std::memcpy(src.data + 4 * i, src.data + 4 * from, 4);
  for (auto _ : state) benchmark::DoNotOptimize(tw::ScaleHsv16(&src, &dst, 1.1f, 1.4f, 0.9f));
  state.SetItemsProcessed(state.iterations() * int64_t{1920} * 1080);
}
BENCHMARK_CAPTURE(BM_ScaleHsv16, noise, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScaleHsv16, runs, true)->Unit(benchmark::kMillisecond);

}  // namespace
