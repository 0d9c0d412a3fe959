// The median routine as the effects call it on a 1080p frame, radius by
// radius: 6 is "Oil" (in place), 11 "Impressionist" (in place), 18
// "Watercolor" (in place) and 21 "Inkbright Plus" (into another image), with
// their defaults.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/median_sharpen.h"

namespace {

using namespace tw;

void BM_MedianFilterRoutine(benchmark::State& state) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  ImageBuffer src, dst;
  bench::MakeFrameImage(&src, kFormatBgra8);
  bench::MakeFrameImage(&dst, kFormatBgra8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MedianFilter(&src, &dst, radius, radius));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_MedianFilterRoutine)->Arg(6)->Arg(11)->Arg(18)->Arg(21)->Unit(benchmark::kMillisecond);

// In place, as "Oil", "Impressionist" and "Watercolor" filter their work
// image; the picture is restored, untimed, before each pass.
void BM_MedianFilterRoutineInPlace(benchmark::State& state) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  ImageBuffer picture, image;
  bench::MakeFrameImage(&picture, kFormatBgra8);
  bench::MakeFrameImage(&image, kFormatBgra8);
  const size_t bytes = static_cast<size_t>(image.rowBytes) * image.height;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.data, picture.data, bytes);
    state.ResumeTiming();
    benchmark::DoNotOptimize(MedianFilter(&image, &image, radius, radius));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_MedianFilterRoutineInPlace)->Arg(6)->Arg(11)->Arg(18)->Unit(benchmark::kMillisecond);

}  // namespace
