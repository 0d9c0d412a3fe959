// One "Charcoal" frame of full HD at mid-transition with its defaults, and
// with the thickest strokes, the processor builds chosen as the library
// chooses them when it is attached. The argument is "Thickness" in
// thousandths.
#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::ColourEntry;
using tw::testing::SliderEntry;

void BM_CharcoalRender(benchmark::State& state) {
  const float thickness = static_cast<float>(state.range(0)) / 1000;
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.25f), SliderEntry(thickness), SliderEntry(0.6f),
                                   ColourEntry(0x000000), ColourEntry(0xFFFFFF), SliderEntry(0.735f),
                                   SliderEntry(0.735f), SliderEntry(0.735f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectCharcoal);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_CharcoalRender)->Arg(525)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
