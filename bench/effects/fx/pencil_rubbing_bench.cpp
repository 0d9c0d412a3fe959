#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

// One "Pencil Rubbing" frame of full HD at mid-transition with the default
// parameters, on the processor builds the library picks when attached; the
// argument is the frames' pixel format (8-bit or float).
void BM_PencilRubbingRender(benchmark::State& state) {
  const int32_t format = static_cast<int32_t>(state.range(0));
  tw::testing::TestFrame from(1920, 1080, format), to(1920, 1080, format), out(1920, 1080, format);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.5f), SliderEntry(0.5f), SliderEntry(0.5f),
                                   SliderEntry(0.5f), SliderEntry(0.5f), SliderEntry(0.05f),
                                   SliderEntry(0.935f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectPencilRubbing);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_PencilRubbingRender)
    ->Arg(tw::kFormatBgra8)
    ->Arg(tw::kFormatBgraFloat)
    ->Unit(benchmark::kMillisecond);

}  // namespace
