/*
 * Times three memory primitives on one 1920x1080 four-channel frame: a byte copy, a zero fill, and
 * an image allocation followed by its free. No build column is forced here.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "primitives/core/memory.h"

namespace {

// 1920 * 1080 * 4 = 8,294,400 bytes, well within int.
constexpr int kWidth = 1920, kHeight = 1080, kFrameBytes = kWidth * kHeight * 4;

void BM_CopyBytes(benchmark::State& state) {
  std::vector<uint8_t> source(kFrameBytes, 7), destination(kFrameBytes);
  for (auto _ : state) {
    prim::CopyBytes(source.data(), destination.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_CopyBytes);

void BM_ZeroBuffer(benchmark::State& state) {
  std::vector<uint8_t> frame(kFrameBytes);
  for (auto _ : state) {
    prim::ZeroBuffer(frame.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_ZeroBuffer);

// Allocation and free are timed together, so each result is one round trip, and no pixels are
// touched.
void BM_ImageMalloc_8u_C4(benchmark::State& state) {
  for (auto _ : state) {
    int32_t step = 0;
    // The allocator writes the row stride through step, which is only needed for the call.
    uint8_t* image = prim::ImageMalloc_8u_C4(kWidth, kHeight, &step);
    benchmark::DoNotOptimize(image);
    prim::ImageFree(image);
  }
}
BENCHMARK(BM_ImageMalloc_8u_C4);

}  // namespace
