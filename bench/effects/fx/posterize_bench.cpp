#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

// One "Posterize" frame of full HD at mid-transition with the default
// parameters, on the processor builds the library picks when attached; the
// argument is the frames' pixel format (8-bit, or float with alpha first,
// the one float order it posterizes).
void BM_PosterizeRender(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  tw::testing::TestFrame from(1920, 1080, format), to(1920, 1080, format), out(1920, 1080, format);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.43f), SliderEntry(0.555f), SliderEntry(0.48f),
                                   tw::testing::ChoiceEntry(0), tw::testing::CheckBoxEntry(false),
                                   SliderEntry(0.05f), SliderEntry(0.935f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectPosterize);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_PosterizeRender)
    ->Arg(tw::kFormatBgra8)
    ->Arg(tw::kFormatArgbFloat)
    ->Unit(benchmark::kMillisecond);

}  // namespace
