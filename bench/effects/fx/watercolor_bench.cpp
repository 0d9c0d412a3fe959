/*
 * Times one Watercolor render of full HD per iteration from two differently patterned frames,
 * varying only the fifth slider entry, set from the benchmark argument.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

// One "Watercolor" frame of full HD at mid-transition; the argument is
// "Brush Width" (the default 0.595, or 1, the widest brush).
void BM_WatercolorRender(benchmark::State& state) {
  // The argument is in thousandths: 595 gives 0.595 and 1000 gives 1.0.
  const float brush = static_cast<float>(state.range(0)) / 1000;
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.53f), SliderEntry(0.69f), SliderEntry(0.435f),
                                   SliderEntry(0.64f), SliderEntry(brush), SliderEntry(0.335f),
                                   SliderEntry(0.935f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectWatercolor);
  // No untimed render precedes the loop, so the effect's first frame is among those timed.
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  // The effect from NewEffect is released once, after the timing loop.
  effect->Release();
}
BENCHMARK(BM_WatercolorRender)->Arg(595)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
