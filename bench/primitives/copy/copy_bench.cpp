// Per-frame copies on a 1920x1080 frame: the generic build against the
// processor build (column 0 against column 5, the highest).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/primitives/forced_build_column.h"
#include "primitives/copy/copy.h"

namespace {

// kStep4 is 7680 bytes, the stride of a packed four-channel row.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr prim::ImageSize kFrame{kWidth, kHeight};
constexpr int32_t kStep4 = kWidth * 4;

// Each buffer gets its own fill value, so a copy always changes its destination. padded is sized
// for four channels, 1924 * 4 * 1084 bytes, which also holds the smaller one- and three-channel
// padded outputs.
struct Frames {
  std::vector<uint8_t> four = std::vector<uint8_t>(kStep4 * kHeight, 17);
  std::vector<uint8_t> fourOut = std::vector<uint8_t>(kStep4 * kHeight, 3);
  std::vector<uint8_t> one = std::vector<uint8_t>(kWidth * kHeight, 9);
  // A padded frame as the filters take it: 2 pixels of border on every side.
  std::vector<uint8_t> padded = std::vector<uint8_t>((kWidth + 4) * 4 * (kHeight + 4), 0);
};

// Runs `body` with the build column of the benchmark's argument.
template <class Body>
void Measure(benchmark::State& state, int64_t bytesPerFrame, Body body) {
  const bench::ForcedBuildColumn column(static_cast<int>(state.range(0)));
  // Frames is built once per run, outside the timed loop, so its allocation is not measured.
  Frames f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(body(f));
    benchmark::ClobberMemory();
  }
  // bytesPerFrame is chosen per benchmark and is not always the bytes read. The channel copies and
  // the C1C4 copy count the full four-channel frame.
  state.SetBytesProcessed(state.iterations() * bytesPerFrame);
}

void BM_Copy_8u_C4(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    return prim::Copy_8u_C4(f.four.data(), kStep4, f.fourOut.data(), kStep4, kFrame);
  });
}

void BM_CopyWithEdgePadding_8u_C4(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // The destination is 1924 x 1084 with a 7696-byte step. The offsets 2, 2 place the 1920 x 1080
    // frame inside a border of 2 on every side.
    return prim::CopyWithEdgePadding_8u_C4(f.four.data(), kStep4, kFrame, f.padded.data(),
                                           (kWidth + 4) * 4, {kWidth + 4, kHeight + 4}, 2, 2);
  });
}

void BM_CopyWithEdgePadding_8u_C1(benchmark::State& state) {
  Measure(state, kWidth * kHeight, [](Frames& f) {
    // The one-channel form uses a 1924-byte destination step in the same padded buffer.
    return prim::CopyWithEdgePadding_8u_C1(f.one.data(), kWidth, kFrame, f.padded.data(),
                                           kWidth + 4, {kWidth + 4, kHeight + 4}, 2, 2);
  });
}

void BM_CopyWithEdgePadding_8u_C3(benchmark::State& state) {
  Measure(state, kWidth * 3 * kHeight, [](Frames& f) {
    // Reads four as packed three-channel rows of 5760 bytes. The 6,220,800 bytes read fit inside
    // its 8,294,400.
    return prim::CopyWithEdgePadding_8u_C3(f.four.data(), kWidth * 3, kFrame, f.padded.data(),
                                           (kWidth + 4) * 3, {kWidth + 4, kHeight + 4}, 2, 2);
  });
}

void BM_CopyChannel_8u_C4(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // Both pointers are offset by 1, so channel 1 of each pixel is copied, stepping 4 bytes per
    // pixel.
    return prim::CopyChannel_8u_C4(f.four.data() + 1, kStep4, f.fourOut.data() + 1, kStep4, kFrame);
  });
}

void BM_CopyChannel_8u_C4C1(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // +3 selects the fourth channel of each source pixel. It goes into the one-channel buffer,
    // whose step is kWidth.
    return prim::CopyChannel_8u_C4C1(f.four.data() + 3, kStep4, f.one.data(), kWidth, kFrame);
  });
}

void BM_CopyToChannel_8u_C1C4(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // The one-channel frame is written into channel 2 (offset 2) of each destination pixel.
    return prim::CopyToChannel_8u_C1C4(f.one.data(), kWidth, f.fourOut.data() + 2, kStep4, kFrame);
  });
}

void BM_Copy_8u_C3AC4(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // Reads four as packed three-channel rows of 5760 bytes and writes full 7680-byte four-channel
    // rows.
    return prim::Copy_8u_C3AC4(f.four.data(), kWidth * 3, f.fourOut.data(), kStep4, kFrame);
  });
}

void BM_Copy_8u_AC4C3(benchmark::State& state) {
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    // Writes 5760-byte three-channel rows into fourOut, whose buffer has room for 7680 bytes per
    // row.
    return prim::Copy_8u_AC4C3(f.four.data(), kStep4, f.fourOut.data(), kWidth * 3, kFrame);
  });
}

void BM_SwapChannels_8u_C4_InPlace(benchmark::State& state) {
  // The channel order is given as indices. Because the swap works in place, each iteration
  // permutes the previous iteration's result.
  static const int32_t kReverse[4] = {3, 2, 1, 0};
  Measure(state, kStep4 * kHeight, [](Frames& f) {
    return prim::SwapChannels_8u_C4_InPlace(f.four.data(), kStep4, kFrame, kReverse);
  });
}

// Argument: build column, 0 (generic) and 5 (SSE4.1, holding every processor build).
BENCHMARK(BM_Copy_8u_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyWithEdgePadding_8u_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyWithEdgePadding_8u_C1)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyWithEdgePadding_8u_C3)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyChannel_8u_C4)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyChannel_8u_C4C1)->Arg(0)->Arg(5);
BENCHMARK(BM_CopyToChannel_8u_C1C4)->Arg(0)->Arg(5);
BENCHMARK(BM_Copy_8u_C3AC4)->Arg(0)->Arg(5);
BENCHMARK(BM_Copy_8u_AC4C3)->Arg(0)->Arg(5);
BENCHMARK(BM_SwapChannels_8u_C4_InPlace)->Arg(0)->Arg(5);

}  // namespace
