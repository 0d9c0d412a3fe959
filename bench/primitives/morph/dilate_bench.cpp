// Dilation of a 1080p frame with the glow's elliptic masks, as the glow runs
// it once per frame: build the state, dilate, free the state.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "primitives/core/memory.h"
#include "primitives/morph/morph.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

std::vector<uint8_t> Ellipse(int size) {
  std::vector<uint8_t> mask(static_cast<size_t>(size) * size);
  const int r = size / 2;
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j) {
      const double dx = j - r, dy = i - r;
      mask[static_cast<size_t>(i) * size + j] = dx * dx / (r * r) + dy * dy / (r * r) <= 1.0;
    }
  return mask;
}

template <class T>
void DilateFrame(benchmark::State& state, int size, int anchorShift) {
  const std::vector<uint8_t> mask = Ellipse(size);
  const prim::ImagePoint anchor{size / 2 + anchorShift, size / 2};
  int32_t step = 0;
  T* src;
  T* dst;
  if constexpr (sizeof(T) == 1) {
    src = prim::ImageMalloc_8u_C4(kWidth, kHeight, &step);
    dst = prim::ImageMalloc_8u_C4(kWidth, kHeight, &step);
  } else {
    src = prim::ImageMalloc_32f_C4(kWidth, kHeight, &step);
    dst = prim::ImageMalloc_32f_C4(kWidth, kHeight, &step);
  }
  std::mt19937 rng(1);
  const size_t elements = static_cast<size_t>(step) / sizeof(T) * kHeight;
  for (size_t i = 0; i < elements; ++i) src[i] = static_cast<T>(rng() % 256);
  for (auto _ : state) {
    prim::MorphState* morph = nullptr;
    if constexpr (sizeof(T) == 1) {
      prim::MorphStateInit_8u_C4(kWidth, mask.data(), {size, size}, anchor, &morph);
      prim::Dilate_8u_C4(src, step, dst, step, {kWidth, kHeight}, 1, morph);
    } else {
      prim::MorphStateInit_32f_C4(kWidth, mask.data(), {size, size}, anchor, &morph);
      prim::Dilate_32f_C4(src, step, dst, step, {kWidth, kHeight}, 1, morph);
    }
    prim::MorphStateFree(morph);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  prim::ImageFree(src);
  prim::ImageFree(dst);
}

// Ellipse anchored at its centre: row runs, one running maximum per distinct run length.
void BM_DilateEllipse_8u(benchmark::State& state) { DilateFrame<uint8_t>(state, state.range(0), 0); }
void BM_DilateEllipse_32f(benchmark::State& state) { DilateFrame<float>(state, state.range(0), 0); }
BENCHMARK(BM_DilateEllipse_8u)->Arg(5)->Arg(31)->Arg(109)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DilateEllipse_32f)->Arg(5)->Arg(31)->Arg(109)->Unit(benchmark::kMillisecond);

// For comparison, the same ellipse with its anchor one column off the centre,
// which leaves the top row's run: evaluated element by element.
void BM_DilateEllipseByElements_8u(benchmark::State& state) { DilateFrame<uint8_t>(state, state.range(0), 1); }
void BM_DilateEllipseByElements_32f(benchmark::State& state) { DilateFrame<float>(state, state.range(0), 1); }
BENCHMARK(BM_DilateEllipseByElements_8u)->Arg(5)->Arg(31)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DilateEllipseByElements_32f)->Arg(5)->Arg(31)->Unit(benchmark::kMillisecond);

}  // namespace
