// The tent blur of a 1080p picture in place, as "Inkbright Plus" shades and
// "Paper Collage" softens its masks: the 8-bit paths (primitives for the
// blue-first order, the own loop for alpha-first) and the float path, from a
// small tent to the longest.
#include <benchmark/benchmark.h>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/tent_blur.h"

namespace {

using namespace tw;

void BM_TentBlur(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  const float size = static_cast<float>(state.range(1));
  ImageBuffer image;
  bench::MakeFrameImage(&image, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TentBlur(&image, &image, size, size, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_TentBlur)
    ->ArgsProduct({{kFormatBgra8, kFormatArgb8, kFormatBgraFloat}, {5, 25, 100}})
    ->Unit(benchmark::kMillisecond);

// The blur handed row by row to a mix, in place, as "Inkbright Plus" shades
// at its defaults (the longest tent): the mix is the cheapest there is, a
// copy of the blurred colours, so the time is the blur's.
void CopyBlurred(const uint8_t* blurred, const uint8_t*, uint8_t* out, int32_t width, const void*) {
  for (int32_t x = 0; x < width; ++x, blurred += 4, out += 4)
    for (int k = 0; k < 3; ++k) out[k] = blurred[k];
}

void BM_TentBlurMixed(benchmark::State& state) {
  ImageBuffer image;
  bench::MakeFrameImage(&image, kFormatBgra8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        TentBlurMixed(&image, &image, 100.0f, 100.0f, nullptr, TentRowMix{CopyBlurred, nullptr}));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_TentBlurMixed)->Unit(benchmark::kMillisecond);

}  // namespace
