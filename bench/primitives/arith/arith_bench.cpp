// Per-frame arithmetic on a 1920x1080 frame: the generic build against the
// processor build (column 0 against column 5, the highest).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/primitives/forced_build_column.h"
#include "primitives/arith/arith.h"

namespace {

// kStep4 is the byte stride of a tightly packed four-channel 8-bit row: 1920 * 4 = 7680. A frame
// is therefore 7680 * 1080 = 8,294,400 bytes.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr prim::ImageSize kFrame{kWidth, kHeight};
constexpr int32_t kStep4 = kWidth * 4;
constexpr int64_t kFrameBytes = int64_t{kStep4} * kHeight;

// Fills the frame from a linear congruential sequence. Each byte is the low 8 bits of the state
// shifted right by 16. The seed fully fixes the contents, so runs stay comparable, and seeds 1 and
// 2 give a and b different pixels.
std::vector<uint8_t> Frame(uint32_t seed) {
  std::vector<uint8_t> frame(kFrameBytes);
  for (auto& b : frame) b = static_cast<uint8_t>((seed = seed * 214013 + 2531011) >> 16);
  return frame;
}

template <class Body>
void Measure(benchmark::State& state, Body body) {
  // Declared first, so the build column of the argument stays forced until Measure returns and the
  // destructor puts the library's own choice back.
  const bench::ForcedBuildColumn column(static_cast<int>(state.range(0)));
  // out starts zeroed. Bodies that work in place write into a, so each iteration after the first
  // starts from the previous iteration's result.
  std::vector<uint8_t> a = Frame(1), b = Frame(2), out(kFrameBytes);
  for (auto _ : state) {
    // DoNotOptimize on the returned status keeps the call from being dropped. ClobberMemory makes
    // the writes to the frames count as observable.
    benchmark::DoNotOptimize(body(a.data(), b.data(), out.data()));
    benchmark::ClobberMemory();
  }
  // Counts one four-channel frame per iteration, whatever number of buffers the primitive reads or
  // writes.
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}

void BM_AlphaComposite_8u_AC4_Over(benchmark::State& state) {
  Measure(state, [](uint8_t* a, uint8_t* b, uint8_t* out) {
    // The last argument picks the compositing mode. 0 is the variant this benchmark calls Over,
    // and the next benchmark passes 6 for the premultiplied one.
    return prim::AlphaComposite_8u_AC4(a, kStep4, b, kStep4, out, kStep4, kFrame, 0);
  });
}

void BM_AlphaComposite_8u_AC4_PremultipliedOver(benchmark::State& state) {
  Measure(state, [](uint8_t* a, uint8_t* b, uint8_t* out) {
    return prim::AlphaComposite_8u_AC4(a, kStep4, b, kStep4, out, kStep4, kFrame, 6);
  });
}

void BM_MulConstDiv255_8u_C4_InPlace(benchmark::State& state) {
  // Static, so the captureless lambda can refer to it.
  static const uint8_t kWeights[4] = {200, 200, 200, 200};
  Measure(state, [](uint8_t* a, uint8_t*, uint8_t*) {
    return prim::MulConstDiv255_8u_C4_InPlace(kWeights, a, kStep4, kFrame);
  });
}

void BM_AddScale_8u_C4_InPlace_Saturating(benchmark::State& state) {
  Measure(state, [](uint8_t* a, uint8_t* b, uint8_t*) {
    // 0 here and 1 in the next benchmark select the saturating and half-sum forms named in the
    // benchmark names.
    return prim::AddScale_8u_C4_InPlace(a, kStep4, b, kStep4, kFrame, 0);
  });
}

void BM_AddScale_8u_C4_InPlace_HalfSum(benchmark::State& state) {
  Measure(state, [](uint8_t* a, uint8_t* b, uint8_t*) {
    return prim::AddScale_8u_C4_InPlace(a, kStep4, b, kStep4, kFrame, 1);
  });
}

void BM_Set_8u_C4(benchmark::State& state) {
  static const uint8_t kValues[4] = {1, 2, 3, 255};
  Measure(state, [](uint8_t*, uint8_t*, uint8_t* out) {
    return prim::Set_8u_C4(kValues, out, kStep4, kFrame);
  });
}

void BM_SetChannel_8u_C4(benchmark::State& state) {
  Measure(state, [](uint8_t*, uint8_t*, uint8_t* out) {
    // out + 3 points at the fourth byte of the first pixel. With the four-channel step, only that
    // byte of each pixel is written.
    return prim::SetChannel_8u_C4(255, out + 3, kStep4, kFrame);
  });
}

void BM_Set_8u_C1(benchmark::State& state) {
  Measure(state, [](uint8_t*, uint8_t*, uint8_t* out) {
    // Views the frame as one channel 7680 bytes wide, so the same 8,294,400 bytes are set as in
    // the four-channel benchmarks.
    return prim::Set_8u_C1(0, out, kStep4, {kStep4, kHeight});
  });
}

void BM_Set_32s_C1(benchmark::State& state) {
  Measure(state, [](uint8_t*, uint8_t*, uint8_t* out) {
    // With 32-bit elements, 1920 values per row fill exactly the 7680-byte step, so the whole
    // buffer is covered.
    return prim::Set_32s_C1(0x3F800000, reinterpret_cast<int32_t*>(out), kStep4, kFrame);
  });
}

void BM_AddScale_8u_C1_InPlace_Saturating(benchmark::State& state) {
  Measure(state, [](uint8_t* a, uint8_t* b, uint8_t*) {
    // Uses the same one-channel view as Set_8u_C1: the frame is treated as 7680 single bytes per
    // row.
    return prim::AddScale_8u_C1_InPlace(a, kStep4, b, kStep4, {kStep4, kHeight}, 0);
  });
}

void BM_Set_32s_C4(benchmark::State& state) {
  static const int32_t kValues[4] = {0, 0, 0, 0x3F800000};
  Measure(state, [](uint8_t*, uint8_t*, uint8_t* out) {
    // A four-channel 32-bit pixel is 16 bytes, so 1920 / 4 = 480 pixels fill each 7680-byte row.
    return prim::Set_32s_C4(kValues, reinterpret_cast<int32_t*>(out), kStep4, {kWidth / 4, kHeight});
  });
}

// Argument: build column, 0 (generic) and 5 (SSE4.1, holding every processor build).
BENCHMARK(BM_AlphaComposite_8u_AC4_Over)->Arg(0)->Arg(5);
BENCHMARK(BM_AlphaComposite_8u_AC4_PremultipliedOver)->Arg(0)->Arg(5);
BENCHMARK(BM_MulConstDiv255_8u_C4_InPlace)->Arg(0)->Arg(5);
BENCHMARK(BM_AddScale_8u_C4_InPlace_Saturating)->Arg(0)->Arg(5);
BENCHMARK(BM_AddScale_8u_C4_InPlace_HalfSum)->Arg(0)->Arg(5);
BENCHMARK(BM_Set_8u_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_SetChannel_8u_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_Set_8u_C1)->Arg(0)->Arg(5);
BENCHMARK(BM_Set_32s_C1)->Arg(0)->Arg(5);
BENCHMARK(BM_Set_32s_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_AddScale_8u_C1_InPlace_Saturating)->Arg(0)->Arg(5);

}  // namespace
