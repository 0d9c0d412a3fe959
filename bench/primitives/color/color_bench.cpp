// Per-frame colour primitives on a 1920x1080 frame, generic build (column 0)
// against the SSE2 build (column 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/primitives/forced_build_column.h"
#include "primitives/color/color_conversion.h"
#include "primitives/color/color_matrix.h"

namespace {

// kPixels is 2,073,600, and each frame holds four elements per pixel.
constexpr int kWidth = 1920, kHeight = 1080, kPixels = kWidth * kHeight;
constexpr prim::ImageSize kFrame = {kWidth, kHeight};

// The mt19937 seed fixes the frame. The cast keeps the low 8 or 16 bits of each 32-bit draw.
template <class T>
std::vector<T> RandomFrame(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<T> frame(static_cast<size_t>(kPixels) * 4);
  for (T& v : frame) v = static_cast<T>(rng());
  return frame;
}

// Floats are drawn in [0, 1) rather than cast from 32-bit integers, which could be as large as
// about 4.29e9.
template <>
std::vector<float> RandomFrame<float>(uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(0.0f, 1.0f);
  std::vector<float> frame(static_cast<size_t>(kPixels) * 4);
  for (float& v : frame) v = value(rng);
  return frame;
}

// A saturation-and-brightness matrix like the colour adjustment's.
constexpr float kMatrix[12] = {0.8f, 0.15f, 0.05f, 12.5f, 0.1f, 0.85f, 0.05f, 12.5f,
                               0.1f, 0.15f, 0.75f, 12.5f};

// Runs `call` on one frame with the build column taken from the benchmark's argument.
template <class T, class Call>
void Frame(benchmark::State& state, Call call) {
  // The buffers are filled before the column is forced, so only the calls inside the loop run on
  // the forced builds.
  const std::vector<T> src = RandomFrame<T>(1);
  std::vector<T> dst(src.size());
  const bench::ForcedBuildColumn column(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The step is in bytes and depends on the element type: 7680 for uint8_t, 15360 for uint16_t
    // and 30720 for float. Source and destination share it.
    call(src.data(), dst.data(), static_cast<int32_t>(kWidth * 4 * sizeof(T)));
    benchmark::ClobberMemory();
  }
  // Items are pixels, not bytes, so the 8-bit, 16-bit and float variants compare per pixel.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_RgbToHsv_8u_AC4(benchmark::State& state) {
  Frame<uint8_t>(state, [](const uint8_t* s, uint8_t* d, int32_t step) {
    // The primitive's result is discarded, and ClobberMemory alone keeps the writes to dst.
    prim::RgbToHsv_8u_AC4(s, step, d, step, kFrame);
  });
}
void BM_HsvToRgb_8u_AC4(benchmark::State& state) {
  Frame<uint8_t>(state, [](const uint8_t* s, uint8_t* d, int32_t step) {
    prim::HsvToRgb_8u_AC4(s, step, d, step, kFrame);
  });
}
void BM_RgbToHsv_16u_AC4(benchmark::State& state) {
  Frame<uint16_t>(state, [](const uint16_t* s, uint16_t* d, int32_t step) {
    prim::RgbToHsv_16u_AC4(s, step, d, step, kFrame);
  });
}
void BM_HsvToRgb_16u_AC4(benchmark::State& state) {
  Frame<uint16_t>(state, [](const uint16_t* s, uint16_t* d, int32_t step) {
    prim::HsvToRgb_16u_AC4(s, step, d, step, kFrame);
  });
}
void BM_ColorMatrix_8u_AC4(benchmark::State& state) {
  Frame<uint8_t>(state, [](const uint8_t* s, uint8_t* d, int32_t step) {
    prim::ColorMatrix_8u_AC4(s, step, d, step, kFrame, kMatrix);
  });
}
void BM_ColorMatrix_32f_AC4(benchmark::State& state) {
  Frame<float>(state, [](const float* s, float* d, int32_t step) {
    prim::ColorMatrix_32f_AC4(s, step, d, step, kFrame, kMatrix);
  });
}
void BM_ColorMatrix_32f_AC4_InPlace(benchmark::State& state) {
  // Each pass transforms the previous result; the matrix keeps values bounded.
  Frame<float>(state, [](const float*, float* d, int32_t step) {
    // src is unused. dst is value-initialised, so the first pass transforms a frame of zeros.
    prim::ColorMatrix_32f_AC4_InPlace(d, step, kFrame, kMatrix);
  });
}

// Argument: the build column (0 generic, 2 SSE2).
BENCHMARK(BM_RgbToHsv_8u_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HsvToRgb_8u_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToHsv_16u_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HsvToRgb_16u_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix_8u_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix_32f_AC4)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrix_32f_AC4_InPlace)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
