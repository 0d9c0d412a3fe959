#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "primitives/filter/neighbourhood_filters.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

enum class Picture { Natural, Noise, Patches };

// A four-channel frame with a border wide enough for the mask. Natural: a
// gradient with a little noise, like a photograph's neighbourhoods (the median
// stays in one coarse bin for long runs). Noise: every byte random. Patches:
// flat patches of random colours about 8 pixels across, as "Oil" paints them
// before its median (the median jumps far at every patch edge).
struct Frame {
  Frame(int border, Picture picture = Picture::Natural)
      : border(border), step((kWidth + 2 * border) * 4), bytes(static_cast<size_t>(step) * (kHeight + 2 * border)) {
    std::mt19937 rng(1);
    std::vector<uint8_t> colours(4 * ((step / 4 / 8 + 2) * ((kHeight + 2 * border) / 8 + 2)));
    for (uint8_t& c : colours) c = static_cast<uint8_t>(rng());
    for (int y = 0; y < kHeight + 2 * border; ++y)
      for (int i = 0; i < step; ++i) {
        // Patch edges wander a little from row to row.
        const int px = (i / 4 + static_cast<int>(rng() % 3)) / 8, py = y / 8;
        bytes[static_cast<size_t>(y) * step + i] = static_cast<uint8_t>(
            picture == Picture::Noise     ? rng()
            : picture == Picture::Patches ? colours[4 * (py * (step / 4 / 8 + 2) + px) + i % 4]
                                          : (i / 16 + y) / 4 + rng() % 24);
      }
  }
  const uint8_t* region() const { return bytes.data() + static_cast<size_t>(border) * step + border * 4; }
  int border;
  int32_t step;
  std::vector<uint8_t> bytes;
};

void BM_FilterMedian_8u_C4(benchmark::State& state, Picture picture) {
  const int mask = static_cast<int>(state.range(0));
  const Frame src(mask / 2, picture);
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    prim::FilterMedian_8u_C4(src.region(), src.step, dst.data(), kWidth * 4, {kWidth, kHeight},
                             {mask, mask}, {mask / 2, mask / 2});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// Masks 13, 23, 37 and 43 are those of "Oil", "Impressionist", "Watercolor"
// and "Inkbright Plus" with their defaults at 1080p.
BENCHMARK_CAPTURE(BM_FilterMedian_8u_C4, natural, Picture::Natural)
    ->Arg(3)->Arg(5)->Arg(9)->Arg(13)->Arg(15)->Arg(23)->Arg(29)->Arg(37)->Arg(43)->Arg(55)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMedian_8u_C4, patches, Picture::Patches)
    ->Arg(13)->Arg(23)->Arg(37)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMedian_8u_C4, noise, Picture::Noise)
    ->Arg(13)->Arg(23)->Arg(37)->Arg(43)->Arg(55)->Unit(benchmark::kMillisecond);

void BM_FilterSharpen_8u_AC4(benchmark::State& state) {
  const Frame src(1);
  std::vector<uint8_t> dst(static_cast<size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    prim::FilterSharpen_8u_AC4(src.region(), src.step, dst.data(), kWidth * 4, {kWidth, kHeight});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FilterSharpen_8u_AC4)->Unit(benchmark::kMillisecond);

}  // namespace
