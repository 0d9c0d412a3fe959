// The median routine as the effects call it on a 1080p frame, radius by
// radius with their defaults: 6 is "Oil", 11 "Impressionist" and 18
// "Watercolor", which filter their work image in place, and 21 "Inkbright
// Plus", which filters into another image. Both forms are measured, and the
// "Oil" window also on dabs like its mode filter's. Then the 3 x 3 sharpen,
// in place as "Watercolor" runs it and into another picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>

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

// Flat dabs a few pixels across of unrelated colours, many of them black or
// white, as "Oil"'s mode filter leaves a busy picture: the median's bin
// changes every few pixels, where it holds still on the frame's small noise.
void BM_MedianFilterRoutineOnDabs(benchmark::State& state) {
  ImageBuffer picture, image;
  bench::MakeFrameImage(&picture, kFormatBgra8);
  bench::MakeFrameImage(&image, kFormatBgra8);
  std::mt19937 rng(7);
  for (int32_t top = 0; top < picture.height; top += 2 + static_cast<int32_t>(rng() % 6))
    for (int32_t left = 0; left < picture.width; left += 2 + static_cast<int32_t>(rng() % 8)) {
      uint8_t colour[4];
      for (uint8_t& c : colour) c = rng() % 3 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(rng() % 2 * 255);
      for (int32_t y = top; y < std::min(top + 8, picture.height); ++y)
        for (int32_t x = left; x < std::min(left + 10, picture.width); ++x)
          std::memcpy(picture.data + y * picture.rowBytes + x * 4, colour, 4);
    }
  const int32_t radius = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(MedianFilter(&picture, &image, radius, radius));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK(BM_MedianFilterRoutineOnDabs)->Arg(6)->Unit(benchmark::kMillisecond);

// The picture stays in the cache; the data do not steer the filter, so
// sharpening the same picture again and again measures one pass.
void BM_Sharpen3x3(benchmark::State& state, bool inPlace) {
  ImageBuffer picture, other;
  bench::MakeFrameImage(&picture, kFormatBgra8);
  bench::MakeFrameImage(&other, kFormatBgra8);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sharpen3x3(&picture, inPlace ? &picture : &other));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * bench::kFrameWidth * bench::kFrameHeight);
}
BENCHMARK_CAPTURE(BM_Sharpen3x3, in_place, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sharpen3x3, apart, false)->Unit(benchmark::kMillisecond);

}  // namespace
