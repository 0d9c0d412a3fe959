// The per-frame 8-bit passes at 1080p as a host meets them: on frames that
// come from memory, not warm in the processor's cache. The other benchmarks
// reuse one set of frames, which a processor with a large last-level cache
// keeps; here each call takes the next set of a ring far larger than any
// such cache, as a host hands over new frames for every render. Each pass
// reads and writes the images "Watercolor" gives it (the sharpen works in
// place). The frame copy beside them is the yardstick of a pass.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/blends.h"
#include "effects/engine/routines/color_adjust.h"
#include "effects/engine/routines/median_sharpen.h"
#include "primitives/copy/copy.h"

namespace {

using namespace tw;

enum class Pass { kCopy, kCrossFade, kMixBack, kColorAdjust, kSharpen };

// Three 8 MB BGRA frames a set: 8 sets hold 200 MB.
struct FrameRing {
  static constexpr int kSets = 8;
  ImageBuffer frames[kSets][3];

  FrameRing() {
    bench::MakeFrameImage(&frames[0][0], kFormatBgra8);
    const size_t bytes = static_cast<size_t>(frames[0][0].rowBytes) * frames[0][0].height;
    for (auto& set : frames)
      for (ImageBuffer& frame : set) {
        if (&frame == &frames[0][0]) continue;
        frame.Allocate(bench::kFrameWidth, bench::kFrameHeight, 4, nullptr, kFormatBgra8, false);
        std::memcpy(frame.data, frames[0][0].data, bytes);
      }
  }
};

bool Run(Pass pass, ImageBuffer* set) {
  ImageBuffer &a = set[0], &b = set[1], &out = set[2];
  switch (pass) {
    case Pass::kCopy:
      return prim::Copy_8u_C4(a.data, a.rowBytes, out.data, out.rowBytes, {a.width, a.height}) == prim::StatusOk;
    case Pass::kCrossFade:
      return WeightedBlend(&a, &b, &out, 1.0f - 0.45f, 0.45f);
    case Pass::kMixBack:
      return WeightedBlend(&a, &out, &out, 0.3f, 1.0f - 0.3f, AlphaChannelOf(kFormatBgra8));
    case Pass::kColorAdjust:
      return ColorAdjust(&a, &out, 0.64f, 0.4545f, 0.69f, 0.53f, nullptr);
    case Pass::kSharpen:
      return Sharpen3x3(&out, &out);
  }
  return false;
}

void BM_FromMemory(benchmark::State& state, Pass pass) {
  FrameRing ring;
  int next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Run(pass, ring.frames[next]));
    benchmark::ClobberMemory();
    next = (next + 1) % FrameRing::kSets;
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK_CAPTURE(BM_FromMemory, copy, Pass::kCopy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromMemory, cross_fade, Pass::kCrossFade)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromMemory, mix_back, Pass::kMixBack)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromMemory, color_adjust, Pass::kColorAdjust)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FromMemory, sharpen, Pass::kSharpen)->Unit(benchmark::kMillisecond);

}  // namespace
