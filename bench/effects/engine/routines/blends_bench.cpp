// The per-frame blends of a 1080p picture: the cross-fade of the two clips
// into a third picture, and the mix-back of the plain cross-fade into the
// work output in place with the opaque alpha in the same pass, as a render
// delivers it. 8-bit and float pictures. And the colour dodge of one-byte
// pictures "Inkbright Plus" draws its line mask with.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/pixel_formats.h"
#include "effects/engine/routines/blends.h"

namespace {

using namespace tw;

void BM_CrossFade(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  ImageBuffer from, to, out;
  bench::MakeFrameImage(&from, format);
  bench::MakeFrameImage(&to, format);
  bench::MakeFrameImage(&out, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WeightedBlend(&from, &to, &out, 1.0f - 0.45f, 0.45f));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_CrossFade)->Arg(kFormatBgra8)->Arg(kFormatBgraFloat)->Unit(benchmark::kMillisecond);

void BM_MixBack(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  ImageBuffer plain, out;
  bench::MakeFrameImage(&plain, format);
  bench::MakeFrameImage(&out, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WeightedBlend(&plain, &out, &out, 0.3f, 1.0f - 0.3f, AlphaChannelOf(format)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_MixBack)->Arg(kFormatBgra8)->Arg(kFormatBgraFloat)->Unit(benchmark::kMillisecond);

void BM_ColorDodgeGray(benchmark::State& state) {
  ImageBuffer base, blend, out;
  bench::MakeFrameImage(&base, kFormatGray8);
  bench::MakeFrameImage(&blend, kFormatGray8);
  bench::MakeFrameImage(&out, kFormatGray8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ColorDodge(&base, &blend, &out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_ColorDodgeGray)->Unit(benchmark::kMillisecond);

}  // namespace
