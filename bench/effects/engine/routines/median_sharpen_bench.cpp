// The median routine as the effects call it on a 1080p frame, radius by
// radius with their defaults: 6 is "Oil", 11 "Impressionist" and 18
// "Watercolor", which filter their work image in place, and 21 "Inkbright
// Plus", which filters into another image. Both forms are measured.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/effects/engine/routines/frame_images.h"
#include "effects/engine/routines/median_sharpen.h"

namespace {

using namespace tw;

// In place, the picture is restored, untimed, before each pass.
void RunMedian(benchmark::State& state, bool inPlace) {
  const int32_t radius = static_cast<int32_t>(state.range(0));
  ImageBuffer picture, image;
  bench::MakeFrameImage(&picture, kFormatBgra8);
  bench::MakeFrameImage(&image, kFormatBgra8);
  const size_t bytes = static_cast<size_t>(image.rowBytes) * image.height;
  for (auto _ : state) {
    if (inPlace) {
      state.PauseTiming();
      std::memcpy(image.data, picture.data, bytes);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(MedianFilter(inPlace ? &image : &picture, &image, radius, radius));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}

void BM_MedianFilterRoutine(benchmark::State& state) { RunMedian(state, false); }
BENCHMARK(BM_MedianFilterRoutine)->Arg(6)->Arg(11)->Arg(18)->Arg(21)->Unit(benchmark::kMillisecond);

void BM_MedianFilterRoutineInPlace(benchmark::State& state) { RunMedian(state, true); }
BENCHMARK(BM_MedianFilterRoutineInPlace)->Arg(6)->Arg(11)->Arg(18)->Unit(benchmark::kMillisecond);

}  // namespace
