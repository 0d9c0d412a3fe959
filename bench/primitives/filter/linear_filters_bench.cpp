#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "primitives/filter/linear_filters.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// A 7x7 Gaussian-like kernel on a four-channel frame with a border of 3.
void BM_FilterFloat_8u_C4_7x7(benchmark::State& state) {
  constexpr int kBorder = 3;
  const int32_t step = (kWidth + 2 * kBorder) * 4;
  std::vector<uint8_t> src(static_cast<size_t>(step) * (kHeight + 2 * kBorder));
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * 4);
  float kernel[49];
  const float taps[7] = {1, 6, 15, 20, 15, 6, 1};
  for (int i = 0; i < 49; ++i) kernel[i] = taps[i / 7] * taps[i % 7] / 4096.0f;
  for (auto _ : state) {
    prim::FilterFloat_8u_C4(src.data() + kBorder * step + kBorder * 4, step, dst.data(), kWidth * 4,
                            {kWidth, kHeight}, kernel, {7, 7}, {3, 3});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FilterFloat_8u_C4_7x7)->Unit(benchmark::kMillisecond);

// The 17 x 17 radial kernel "Inkbright Plus" draws its ink lines with, on a
// one-channel frame with a border of 8: cells fall with the fourth root of
// the distance and add up to 1.
void BM_FilterFloat_8u_C1_17x17(benchmark::State& state) {
  constexpr int kBorder = 8, kSize = 2 * kBorder + 1;
  const int32_t step = kWidth + 2 * kBorder;
  std::vector<uint8_t> src(static_cast<size_t>(step) * (kHeight + 2 * kBorder));
  std::mt19937 rng(1);
  for (auto& b : src) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight);
  float kernel[kSize * kSize];
  float sum = 0;
  for (int i = 0; i < kSize * kSize; ++i) {
    const int dx = i % kSize - kBorder, dy = i / kSize - kBorder;
    const float q = std::sqrt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    kernel[i] = q < 0.00001f ? 1.0f : 0.48f / q;
    sum += kernel[i];
  }
  for (float& k : kernel) k /= sum;
  for (auto _ : state) {
    prim::FilterFloat_8u_C1(src.data() + kBorder * step + kBorder, step, dst.data(), kWidth, {kWidth, kHeight},
                            kernel, {kSize, kSize}, {kBorder, kBorder});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FilterFloat_8u_C1_17x17)->Unit(benchmark::kMillisecond);

}  // namespace
