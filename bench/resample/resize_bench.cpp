/*
 * Times 8-bit four-channel resizes between 720x576 and 1920x1080 in both directions, for each of
 * three interpolation modes. FrameSizes registers one run per mode and direction, and
 * BM_Resize_8u_C4 reads its mode and sizes back from the run's arguments.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "resample/resize.h"

namespace {

// 8-bit frames between PAL and HD sizes, the frame processor's resizes.
void BM_Resize_8u_C4(benchmark::State& state) {
  // The five arguments come in the order FrameSizes names them: interpolation, source width and
  // height, destination width and height.
  const int32_t interpolation = static_cast<int32_t>(state.range(0));
  const int sw = static_cast<int>(state.range(1)), sh = static_cast<int>(state.range(2));
  const int dw = static_cast<int>(state.range(3)), dh = static_cast<int>(state.range(4));
  std::vector<uint8_t> source(static_cast<size_t>(sw) * sh * 4);
  // A fixed, varied pattern rather than random bytes, so every run resizes the same source. The
  // cast keeps the low 8 bits of i * 37 + (i >> 11).
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + (i >> 11));
  std::vector<uint8_t> destination(static_cast<size_t>(dw) * dh * 4);
  for (auto _ : state) {
    // The whole source rectangle is resized, with the scale factors taken from the sizes.
    // Upscaling gives 1920 / 720 ≈ 2.667 horizontally and 1080 / 576 = 1.875 vertically.
    const prim::Status status =
        prim::Resize_8u_C4(source.data(), {sw, sh}, sw * 4, {0, 0, sw, sh}, destination.data(), dw * 4,
                           {dw, dh}, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh, interpolation);
    if (status != prim::StatusOk) state.SkipWithError("resize failed");
    benchmark::ClobberMemory();
  }
  // Items are destination pixels, so the upscale counts 2,073,600 per frame and the downscale
  // counts 414,720.
  state.SetItemsProcessed(state.iterations() * dw * dh);
}

void FrameSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"interp", "sw", "sh", "dw", "dh"});
  // Two runs per mode, an upscale and a downscale, give six runs in all.
  for (const int interpolation : {prim::InterpolationNearest, prim::InterpolationLinear, prim::InterpolationCubic}) {
    b->Args({interpolation, 720, 576, 1920, 1080});
    b->Args({interpolation, 1920, 1080, 720, 576});
  }
}
BENCHMARK(BM_Resize_8u_C4)->Apply(FrameSizes)->Unit(benchmark::kMillisecond);

}  // namespace
