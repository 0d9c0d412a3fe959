// The stroke spread of "Charcoal" on a 1920x1080 grey picture, with the
// processor builds chosen as the library chooses them when it is attached.
// Arguments: the stroke width in thousandths and the field flag.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "effects/engine/routines/charcoal_strokes.h"
#include "effects/engine/pixel_formats.h"

namespace {

void BM_StrokeBlur(benchmark::State& state) {
  const float width = static_cast<float>(state.range(0)) / 1000;
  const bool field = state.range(1) != 0;
  tw::ImageBuffer src, dst;
  src.Allocate(1920, 1080, 1, nullptr, tw::kFormatGray8, false);
  dst.Allocate(1920, 1080, 1, nullptr, tw::kFormatGray8, false);
  std::mt19937 rng(1);
  for (int32_t i = 0; i < src.rowBytes * src.height; ++i) src.data[i] = static_cast<uint8_t>(rng() & 63);
  for (auto _ : state) benchmark::DoNotOptimize(tw::StrokeBlur(&src, &dst, width, field));
  state.SetItemsProcessed(state.iterations() * int64_t{1920} * 1080);
}
// 0.33: the smallest kernel (5 x 5); 1: 11 x 11; 3: about the widest a
// full-height picture gets (37 x 37).
BENCHMARK(BM_StrokeBlur)
    ->Args({330, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({3000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
