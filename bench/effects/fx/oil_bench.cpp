// "Oil" on full HD: the whole render at mid-transition with the defaults, and
// its mode filter in the literal and the fast form side by side (the default
// window at 1080 rows, 23 x 23), the fast one on noise and on flat areas too.
// The processor builds are chosen as the library chooses them when it is
// attached.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/engine/effect_factory.h"
#include "effects/fx/oil.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

void BM_OilRender(benchmark::State& state) {
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.47f), SliderEntry(0.595f), SliderEntry(0.48f), SliderEntry(0.21f),
                                   SliderEntry(0.38f), SliderEntry(0.05f), SliderEntry(0.935f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectOil);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_OilRender)->Unit(benchmark::kMillisecond);

// A picture like a frame of video: smooth gradients with a little grain; as
// the render benchmarks see, two frames of noise mixed half and half; or flat
// areas of one colour each, as in cartoons or letterboxed frames, where the
// windows' counts run high.
enum class Picture { kNatural, kNoise, kFlat };

void ModePicture(tw::ImageBuffer* picture, Picture kind) {
  picture->Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  uint32_t state = 1;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int32_t y = 0; y < 1080; ++y)
    for (int32_t x = 0; x < 1920; ++x) {
      uint8_t* p = picture->data + y * picture->rowBytes + x * 4;
      if (kind == Picture::kNoise) {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(((next() >> 24) + (next() >> 24)) / 2);
        continue;
      }
      if (kind == Picture::kFlat) {
        const uint32_t area = static_cast<uint32_t>(x / 200 * 7 + y / 120 * 13);
        for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(area * (37 + 50 * c));
        continue;
      }
      const int grain = static_cast<int>(next() >> 29);
      p[0] = static_cast<uint8_t>(x / 8 + grain);
      p[1] = static_cast<uint8_t>(y / 5 + grain);
      p[2] = static_cast<uint8_t>((x + y) / 12 + grain);
      p[3] = 255;
    }
}

void BM_OilModeFilter(benchmark::State& state, bool literal, Picture kind) {
  tw::ImageBuffer picture, out;
  ModePicture(&picture, kind);
  out.Allocate(1920, 1080, 4, nullptr, tw::kFormatBgra8, false);
  for (auto _ : state)
    benchmark::DoNotOptimize(literal ? tw::OilModeFilterLiteral(&picture, &out, 11, 11, nullptr)
                                     : tw::OilModeFilter(&picture, &out, 11, 11, nullptr));
  state.SetItemsProcessed(state.iterations() * int64_t{1920} * 1080);
}
BENCHMARK_CAPTURE(BM_OilModeFilter, literal, true, Picture::kNatural)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_OilModeFilter, fast, false, Picture::kNatural)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OilModeFilter, fast_noise, false, Picture::kNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OilModeFilter, fast_flat, false, Picture::kFlat)->Unit(benchmark::kMillisecond);

}  // namespace
