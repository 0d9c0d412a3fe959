// The halo's elliptical dilation on a 1080p work image, as "Lumenvale Plus"
// runs it once per frame: element, state, dilation, release. Windows from a
// faint halo to the largest one a 1080-line frame asks for.
#include <benchmark/benchmark.h>

#include <random>

#include "effects/engine/pixel_formats.h"
#include "effects/engine/primitives_start.h"
#include "effects/engine/routines/border_convolve_dilate.h"

namespace {

using namespace tw;

void Fill(ImageBuffer* image, int32_t format) {
  image->Allocate(1920, 1080, FormatPixelBytes(format), nullptr, format, false);
  std::mt19937 rng(1);
  for (int64_t i = 0; i < static_cast<int64_t>(image->rowBytes) * image->height; ++i)
    image->data[i] = static_cast<uint8_t>(rng() & 0x3f);  // small floats, never NaN
}

void BM_DilateEllipseRoutine(benchmark::State& state) {
  StartImagePrimitives();
  const int32_t format = static_cast<int32_t>(state.range(0));
  const int32_t window = static_cast<int32_t>(state.range(1));
  ImageBuffer src, dst;
  Fill(&src, format);
  Fill(&dst, format);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DilateEllipse(&src, &dst, window, window));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{1920} * 1080);
}
BENCHMARK(BM_DilateEllipseRoutine)
    ->ArgsProduct({{kFormatBgra8, kFormatBgraFloat}, {9, 35, 109}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
