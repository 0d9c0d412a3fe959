// One "Colored Pencil" frame of full HD at mid-transition with its defaults,
// the processor builds chosen as the library chooses them when it is
// attached. The argument is "Details" in thousandths (0, the default, gives
// the widest smoothing).
#include <benchmark/benchmark.h>

#include "effects/engine/effect_factory.h"
#include "tests/effects/support/fake_host.h"
#include "tests/effects/support/test_frames.h"

namespace {

using tw::testing::SliderEntry;

void BM_ColoredPencilRender(benchmark::State& state) {
  const float details = static_cast<float>(state.range(0)) / 1000;
  tw::testing::TestFrame from(1920, 1080, tw::kFormatBgra8), to(1920, 1080, tw::kFormatBgra8),
      out(1920, 1080, tw::kFormatBgra8);
  from.FillPattern(1);
  to.FillPattern(2);
  tw::testing::FakeVideoHost host({SliderEntry(0.385f), SliderEntry(0.58f), SliderEntry(0.735f),
                                   SliderEntry(0.735f), SliderEntry(details), SliderEntry(0.825f),
                                   SliderEntry(0.735f), SliderEntry(0.735f)});
  const tw::TimeRecord time = tw::testing::TimeAt(0.5);
  tw::IVideoEffect* effect = tw::NewEffect(tw::kEffectColoredPencil);
  for (auto _ : state) {
    benchmark::DoNotOptimize(effect->Render(&host, &from.descriptor, &to.descriptor, &out.descriptor, &time));
    host.paramCalls.clear();
  }
  effect->Release();
}
BENCHMARK(BM_ColoredPencilRender)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
